// The page authors' reference (docs/bridge.md) against the request table: every request has its
// section, headed "### `<name>` · granted" or "· not granted" as the default table has it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "shell/bridge/catalogue.hpp"

namespace keluna::shell::bridge {
namespace {

TEST(BridgeReference, DocumentsEveryRequestAndWhetherItIsGranted) {
    std::ifstream file(KELUNA_BRIDGE_REFERENCE);
    ASSERT_TRUE(file) << "cannot read " << KELUNA_BRIDGE_REFERENCE;
    const std::regex heading(R"(^### `([a-z_]+\.[a-z_]+)` · (granted|not granted)$)");
    std::map<std::string, bool, std::less<>> documented;
    std::string line;
    while (std::getline(file, line)) {
        std::smatch match;
        if (!std::regex_match(line, match, heading)) {
            EXPECT_FALSE(line.starts_with("### `")) << "a heading of another form: " << line;
            continue;
        }
        EXPECT_TRUE(documented.emplace(match[1], match[2] == "granted").second)
            << match[1] << " has two sections";
    }
    for (const RequestInfo& request : request_catalogue()) {
        const auto found = documented.find(request.name);
        if (found == documented.end()) {
            ADD_FAILURE() << request.name << " is not documented";
            continue;
        }
        EXPECT_EQ(found->second, request.granted)
            << request.name << " is documented as " << (found->second ? "" : "not ") << "granted";
        documented.erase(found);
    }
    for (const auto& [name, granted] : documented) {
        ADD_FAILURE() << name << " is documented but does not exist";
    }
}

}  // namespace
}  // namespace keluna::shell::bridge
