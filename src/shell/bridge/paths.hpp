// Path operations for the bridge's paths family: POSIX paths ("/" separates), worked on as
// text. Nothing here touches the file system.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace keluna::shell::bridge::paths {

// "." and empty segments dropped, ".." resolved lexically (above the root it stays at the
// root; at the start of a relative path it is kept); a trailing "/" is kept. "" gives ".".
[[nodiscard]] std::string normalise(std::string_view path);

// The non-empty parts joined with "/", then normalised; no non-empty part gives ".".
[[nodiscard]] std::string join(std::span<const std::string> parts);

// An absolute path: the parts are taken from the right until one is absolute, then put after
// `current_directory` if none was; normalised, with no trailing "/" except for the root.
[[nodiscard]] std::string resolve(std::span<const std::string> parts,
                                  std::string_view current_directory);

// Everything before the last segment: "/a/b/" gives "/a", "a" gives ".", "/" gives "/".
[[nodiscard]] std::string dirname(std::string_view path);

// The last segment, trailing "/" ignored; `extension` is cut from its end when it ends with it
// and is not all of it.
[[nodiscard]] std::string basename(std::string_view path, std::string_view extension = {});

// The last segment's extension from its last ".": "" when it has none, when that "." starts
// the segment (".profile"), and for "..".
[[nodiscard]] std::string extname(std::string_view path);

[[nodiscard]] bool is_absolute(std::string_view path) noexcept;

// The directories the system keeps for a user, by what they hold.
enum class BaseDirectory {
    home,
    config,
    data,
    cache,
    state,
    runtime,
    desktop,
    documents,
    downloads,
    music,
    pictures,
    public_share,
    templates,
    videos,
    temp,
};

// A name of paths.resolve_directory: a base directory, and a folder below it that belongs to
// the application ("app_config" is the application's folder in the config directory).
struct WellKnownDirectory {
    BaseDirectory base;
    bool application_folder = false;
    std::string_view below;  // a further folder inside the application's ("logs")
};

// nullopt for a name that is not one of the names below.
[[nodiscard]] std::optional<WellKnownDirectory> well_known_directory(std::string_view name);

// The names well_known_directory takes, comma-separated, for error messages.
[[nodiscard]] std::string_view well_known_directory_names() noexcept;

}  // namespace keluna::shell::bridge::paths
