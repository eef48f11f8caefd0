/*
 * Reads picture values from JSON and turns them into shared images. read_image_value settles which
 * of the four forms a value has. resolve_image then refuses the file and encoded forms, looks ids
 * up in the caller's tables, or copies raw pixels. check_icon_pixels is a separate gate, applied
 * only where pixels become a native icon. The byte checks accept integers whether the JSON reader
 * stored them signed or unsigned.
 */
#include "commands/image_value.hpp"

#include <limits>

#include "app/shell.hpp"
#include "commands/command_set.hpp"

namespace orvel::commands {
std::optional<std::uint64_t> non_negative_integer(const Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // A negative signed integer, a float or any non-number gives no value.
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return std::nullopt;
}

namespace {

bool is_byte(const Json& v) {
  auto n = non_negative_integer(v);
  return n && *n <= 255;
}

bool is_u32(const Json& v) {
  auto n = non_negative_integer(v);
  return n && *n <= std::numeric_limits<std::uint32_t>::max();
}

// All elements bytes; fills `out` when given.
bool read_bytes(const Json& array, std::vector<std::uint8_t>* out) {
  // With a null `out` the array is only checked; the check stops at the first element outside 0 to
  // 255.
  if (out) out->reserve(array.size());
  for (const auto& element : array) {
    if (!is_byte(element)) return false;
    if (out) out->push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
  }
  return true;
}

}  // namespace

Expected<RgbaBytes> ArgReader<RgbaBytes>::read(const Json& v, Call&) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  RgbaBytes out;
  out.bytes.reserve(v.size());
  for (const auto& element : v) {
    // Non-integers such as 1.5 or "1" are type errors, while integers outside 0 to 255 are value
    // errors: [1, 300] gives "invalid value: integer `300`, expected u8".
    if (element.is_number_unsigned() || element.is_number_integer()) {
      if (!is_byte(element)) return invalid_value(element, "u8");
    } else {
      return invalid_type(element, "u8");
    }
    out.bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
  }
  return out;
}

Expected<ImageValue> read_image_value(const Json& v) {
  if (v.is_string()) return ImageValue{ImagePath{v.get<std::string>()}};
  // The forms are tried in order, so an array of bytes is always taken as an encoded file and
  // never as pixels; its bytes are dropped.
  if (v.is_array() && read_bytes(v, nullptr)) return ImageValue{EncodedImage{}};
  if (is_u32(v)) return ImageValue{static_cast<resources::ResourceId>(v.get<std::uint64_t>())};
  if (v.is_object()) {
    auto rgba = v.find("rgba");
    auto width = v.find("width");
    auto height = v.find("height");
    // An object missing a key, with a non-array rgba, with a non-byte element, or with a width or
    // height above the u32 range falls through to the no-variant error.
    if (rgba != v.end() && width != v.end() && height != v.end() && rgba->is_array() && is_u32(*width) &&
        is_u32(*height)) {
      ImageRgba image;
      if (read_bytes(*rgba, &image.rgba)) {
        image.width = width->get<std::uint32_t>();
        image.height = height->get<std::uint32_t>();
        return ImageValue{std::move(image)};
      }
    }
  }
  return fail(kNoImageVariant);
}

Error from_bytes_unsupported() {
  return fail("from_bytes is only supported if the ICO or PNG image format is built in; this build decodes no image files");
}

Error from_path_unsupported() {
  return fail("from_path is only supported if the ICO or PNG image format is built in; this build decodes no image files");
}

Expected<std::shared_ptr<const Image>> resolve_image(const ImageValue& value, Call& call) {
  if (std::holds_alternative<ImagePath>(value)) return from_path_unsupported();
  if (std::holds_alternative<EncodedImage>(value)) return from_bytes_unsupported();
  if (const auto* rid = std::get_if<resources::ResourceId>(&value)) {
    const auto& caller = call.caller();
    auto image = resources::typed<Image>(
        call.shell().resources->find(caller.webview_label, caller.window_label, *rid, Image::kKind));
    if (!image) return fail(image.error());
    return std::shared_ptr<const Image>(std::move(*image));
  }
  const auto& pixels = std::get<ImageRgba>(value);
  auto image = std::make_shared<Image>();
  // The pixels are copied, because the value is held const.
  image->rgba = pixels.rgba;
  image->width = pixels.width;
  image->height = pixels.height;
  return std::shared_ptr<const Image>(std::move(image));
}

Expected<void> check_icon_pixels(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height) {
  const auto dimensions = std::to_string(width) + "x" + std::to_string(height);
  // The checks run in this order: length divisible by 4, non-zero size, no 32-bit overflow, exact
  // pixel count. For a 2x2 image with 12 bytes the first three checks pass and the last fails,
  // with 3 pixels against 4 expected.
  if (rgba.size() % 4 != 0) {
    return fail("The length of the `rgba` argument (" + std::to_string(rgba.size()) +
                ") isn't divisible by 4, making it impossible to interpret as 32bpp RGBA pixels.");
  }
  if (width == 0 || height == 0) {
    return fail("The specified dimensions (" + dimensions + ") must be greater than zero.");
  }
  // Pixel counts are 32-bit, as the native icon APIs take them.
  const std::uint64_t expected = std::uint64_t{width} * height;
  // 65536x65536 gives 2^32, one past the u32 maximum, and is refused.
  if (expected > std::numeric_limits<std::uint32_t>::max()) {
    return fail("The specified dimensions multiplication has overflowed (" + dimensions + ").");
  }
  const std::uint64_t pixels = rgba.size() / 4;
  if (pixels != expected) {
    return fail("The specified dimensions (" + dimensions + ") don't match the number of pixels supplied by the `rgba` argument (" +
                std::to_string(pixels) + "). For those dimensions, the expected pixel count is " +
                std::to_string(expected) + ".");
  }
  return {};
}

}  // namespace orvel::commands
