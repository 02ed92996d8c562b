/*
 * Hands control to run(), which ends the process with the application's status.
 */
#include "lib/run.hpp"

int main() {
    keluna::run();
}
