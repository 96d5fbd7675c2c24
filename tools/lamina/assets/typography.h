// Pictures made of text (logos, credits, the loading picture, the starter show's title) from
// recipes such as credits.toml, drawn with cairo and the DejaVu fonts.
#pragma once

#include "assets/image_codec.h"

#include <string>
#include <vector>

namespace lamina::assets {

// The pictures of credits.toml.
std::vector<std::string> typographyFiles();
Image typographyPicture(const std::string& file);
// The picture `file` of another recipe file in the same format (e.g. "starter/title.toml").
// Throws std::runtime_error when the recipe or the picture is missing.
Image typographyPicture(const std::string& file, const std::string& recipe);

}  // namespace lamina::assets
