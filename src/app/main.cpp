#include "app/run.hpp"

int main() {
    keluna::run();
}
