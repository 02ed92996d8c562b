/*
 * Answers a page's requests to make images and to read them back. Raw pixels are checked against
 * their stated size and stored at once, while encoded data, sent along or read from a file, is
 * first gathered into a ToDecode and handed to decode, whose answer comes through a callback. Both
 * ways end in added, which stores the image with the page's resources and answers with its id.
 * Reading back starts from that id, through held_image.
 */
#include "shell/bridge/images.hpp"

#include <nlohmann/json.hpp>

#include "shell/bridge/call.hpp"
#include "shell/bridge/paths.hpp"
#include "shell/bridge/presenter.hpp"
#include "shell/bridge/resources.hpp"
#include "shell/system/read_file.hpp"
#include "shell/text/base64.hpp"

namespace keluna::shell::bridge::images {
namespace {

using Json = nlohmann::json;
using Answer = std::function<void(Result<Json>)>;

Error too_many_bytes(std::string_view key, std::size_t max_bytes) {
    return Error{"argument \"" + std::string(key) + "\" holds more than " +
                 std::to_string(max_bytes) + " bytes"};
}

// Binary data as a page sends it: base64 text (also as a data: URL, as canvas.toDataURL()
// gives it) or an array of whole numbers from 0 to 255. At most `max_bytes`, checked before
// anything is decoded.
Result<std::vector<std::uint8_t>> bytes_argument(const Arguments& args, std::string_view key,
                                                 std::size_t max_bytes) {
    // Built up front because the text, the array and the other-type branches all return it.
    const Error wrong_type{"argument \"" + std::string(key) +
                           "\" must be base64 text or an array of numbers from 0 to 255"};
    const Json* value = args.find(key);
    if (value == nullptr) {
        return Error{"argument \"" + std::string(key) + "\" is missing"};
    }
    if (value->is_string()) {
        std::string_view text = *value->get_ptr<const std::string*>();
        if (text.starts_with("data:")) {
            const std::size_t comma = text.find(',');
            // The part before the comma has to end in ";base64": "data:image/png;base64,AAAA"
            // leaves "AAAA", while a URL with percent-encoded data is refused.
            if (comma == std::string_view::npos || !text.substr(0, comma).ends_with(";base64")) {
                return Error{"argument \"" + std::string(key) +
                             "\" is a data: URL without base64 data"};
            }
            text.remove_prefix(comma + 1);
        }
        // A cheap estimate before decoding: four characters hold up to three bytes, and padding
        // can make that two too many, hence the slack. For a bound of 4 bytes, 8 characters give 6
        // and pass, 12 give 9 and are refused.
        if (text.size() / 4 * 3 > max_bytes + 2) {
            return too_many_bytes(key, max_bytes);
        }
        auto bytes = text::decode_base64(text);
        if (!bytes) {
            return wrong_type;
        }
        // The estimate lets up to two bytes too many through; the decoded size settles it.
        if (bytes->size() > max_bytes) {
            return too_many_bytes(key, max_bytes);
        }
        return std::move(*bytes);
    }
    if (!value->is_array()) {
        return wrong_type;
    }
    // One element is one byte, so the bound is checked before memory is reserved.
    if (value->size() > max_bytes) {
        return too_many_bytes(key, max_bytes);
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(value->size());
    for (const Json& byte : *value) {
        // 1.0 is refused, being no integer in JSON terms. An unsigned number too large for int64_t
        // turns negative in the conversion and is refused as well.
        if (!byte.is_number_integer() || byte.get<std::int64_t>() < 0 ||
            byte.get<std::int64_t>() > 255) {
            return wrong_type;
        }
        bytes.push_back(static_cast<std::uint8_t>(byte.get<std::int64_t>()));
    }
    return bytes;
}

Json size_json(const Image& image) {
    return Json{{"width", image.width}, {"height", image.height}};
}

// The answer for a new image: {id, width, height}.
Result<Json> added(PageResources& resources, Image image) {
    // The size is taken first, since the next line gives the image away. When the resources refuse
    // the image, their error is returned in place of this answer.
    Json answer = size_json(image);
    KELUNA_TRY(answer["id"], resources.add_image(std::move(image)));
    return answer;
}

// What a request asks to decode: the data, and how its refusals start.
struct ToDecode {
    Presenter* presenter;
    std::vector<std::uint8_t> data;
    std::string refusal_start;
};

Result<ToDecode> bytes_to_decode(const Call& call) {
    // Asked for first, so that without a presenter the call fails before its data is converted.
    KELUNA_TRY(Presenter* const presenter, call.presenter());
    KELUNA_TRY(std::vector<std::uint8_t> data,
               bytes_argument(call.args, "bytes", kMaxEncodedBytes));
    return ToDecode{presenter, std::move(data), ""};
}

Result<ToDecode> file_to_decode(const Call& call) {
    KELUNA_TRY(Presenter* const presenter, call.presenter());
    KELUNA_TRY(const std::string path, call.args.string("path"));
    // A relative path would be read from the shell's working folder, which pages do not know.
    if (!paths::is_absolute(path)) {
        return Error{"argument \"path\" must be an absolute path (paths.resolve makes one)"};
    }
    KELUNA_TRY(std::vector<std::uint8_t> data, system::read_regular_file(path, kMaxEncodedBytes));
    // Puts the file before a decoding refusal, as in "/a/b.png": the data is empty. Data sent
    // directly has an empty start instead.
    return ToDecode{presenter, std::move(data), "\"" + path + "\": "};
}

// Decodes the data in the image decoder; the page's new image is the answer, or the refusal.
// The page's resources outlive every decode they started.
void decode(Call& call, Result<ToDecode> asked, Answer answer) {
    // Takes the gathering step's error as well, so that from_bytes and from_path can pass their
    // result on unchecked and the page is still answered.
    if (!asked) {
        return answer(asked.error());
    }
    ToDecode& what = asked.value();
    if (what.data.empty()) {
        return answer(Error{what.refusal_start + "the data is empty"});
    }
    PageResources& resources = call.services.resources;
    resources.decode(*what.presenter, std::move(what.data),
                     [&resources, refusal_start = std::move(what.refusal_start),
                      answer = std::move(answer)](Result<Image> image) {
                         if (!image) {
                             return answer(Error{refusal_start + image.error().message});
                         }
                         answer(added(resources, std::move(image.value())));
                     });
}

Result<std::shared_ptr<const Image>> required_image(const Call& call) {
    auto image = held_image(call.services.resources, call.args, "image");
    // The first test asks whether the lookup succeeded, the second whether it found an image. An
    // absent argument is a success with a null pointer, which becomes an error here, so callers
    // may dereference what they get.
    if (image && !image.value()) {
        return Error{"argument \"image\" is missing"};
    }
    return image;
}

}  // namespace

Result<std::shared_ptr<const Image>> held_image(const PageResources& resources,
                                                const Arguments& args, std::string_view key) {
    KELUNA_TRY(const std::optional<std::uint64_t> id, args.optional_identifier(key));
    if (!id) {
        // Null without an error means that no image was named; an id the page does not hold is an
        // error below. Callers with an optional image rely on the difference.
        return std::shared_ptr<const Image>();
    }
    auto image = resources.image(*id);
    if (!image) {
        return Error{"this page holds no image " + std::to_string(*id)};
    }
    return image;
}

Result<Json> from_rgba(Call& call) {
    KELUNA_TRY(const std::uint64_t width, call.args.identifier("width"));
    KELUNA_TRY(const std::uint64_t height, call.args.identifier("height"));
    KELUNA_RETURN_IF_ERROR(check_size(width, height));
    // Cannot overflow, as the size check has bounded both sides. It is also the byte limit for the
    // argument: a 2 × 2 image allows 16 bytes.
    const std::size_t expected = width * height * 4;
    KELUNA_TRY(std::vector<std::uint8_t> rgba, bytes_argument(call.args, "rgba", expected));
    // Too many bytes were refused while reading the argument, so this catches too few.
    if (rgba.size() != expected) {
        return Error{"argument \"rgba\" must hold width × height × 4 = " +
                     std::to_string(expected) + " bytes, not " + std::to_string(rgba.size())};
    }
    return added(call.services.resources,
                 Image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                       std::move(rgba)});
}

void from_bytes(Call& call, Answer answer) {
    // The argument is gathered before decode runs; a failure there travels inside the result and
    // is answered by decode.
    decode(call, bytes_to_decode(call), std::move(answer));
}

void from_path(Call& call, Answer answer) {
    decode(call, file_to_decode(call), std::move(answer));
}

Result<Json> rgba(Call& call) {
    // The shared pointer keeps the pixels alive while they are encoded.
    KELUNA_TRY(const std::shared_ptr<const Image> image, required_image(call));
    Json answer = size_json(*image);
    // Base64 text is a third longer than the pixels, plus padding: 16 bytes become 24 characters.
    // from_rgba takes this text back as it is.
    answer["rgba"] = text::encode_base64(image->rgba);
    return answer;
}

Result<Json> size(Call& call) {
    KELUNA_TRY(const std::shared_ptr<const Image> image, required_image(call));
    return size_json(*image);
}

}  // namespace keluna::shell::bridge::images
