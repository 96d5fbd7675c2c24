// Pictures made of text (logos, credits, the loading picture) from the recipes of credits.toml,
// drawn with cairo and the DejaVu fonts.
#pragma once

#include "assets/image_codec.h"

#include <string>
#include <vector>

namespace lamina::assets {

std::vector<std::string> typographyFiles();
Image typographyPicture(const std::string& file);

}  // namespace lamina::assets
