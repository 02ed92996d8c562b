// What the Find bar says of the matches: which one is shown and how many there are ("3 of 7
// matches"), as a person and a screen reader read it. The engine counts the matches; which one
// is shown follows the bar's own steps (the first match after each new search, then Next and
// Previous, round the ends). No engine types.
#pragma once

#include <cstddef>
#include <string>

namespace keluna::shell::features {

// The most matches counted: enough for any page a person reads through.
inline constexpr std::size_t kMostFindMatches = 1000;

class FindCount {
public:
    // A new search: its first match is the one shown, once the count comes.
    void searched();
    // The engine's count of the matches (more than kMostFindMatches when it stopped counting).
    void counted(std::size_t matches);
    // Next (forward) or Previous: the neighbouring match is shown, the last's next the first.
    void stepped(bool forward);
    // The search was ended or emptied: nothing to say.
    void cleared();

    // "" (no search), "No matches", "1 match", "3 of 7 matches", "More than 1000 matches".
    [[nodiscard]] std::string text() const;

private:
    bool counted_ = false;
    std::size_t matches_ = 0;
    std::size_t shown_ = 1;  // 1-based
};

}  // namespace keluna::shell::features
