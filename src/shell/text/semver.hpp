// Semantic versions (major.minor.patch[-pre-release][+build]).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keluna::shell::text {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;  // empty when absent
    std::string build;        // empty when absent

    // "1.2.3", "1.2.3-rc.1+build.5"; nullopt for anything else.
    [[nodiscard]] static std::optional<SemVer> parse(std::string_view text);
    [[nodiscard]] std::string to_string() const;
};

}  // namespace keluna::shell::text
