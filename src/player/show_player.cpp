#include "player/show_player.h"

#include "platform/gl_api.h"
#include "platform/platform.h"
#include "player/effect_types.h"
#include "shell/gl_window.h"

#include <system_error>

namespace Demo {
namespace {

// Runs before System's constructor opens the window, so the driver choice applies to it.
const PlayerOptions& prepare(const PlayerOptions& options) {
    if (options.offscreen) platform::selectVideoDriver(platform::VideoDriver::Offscreen);
    registerAllEffectTypes();
    return options;
}

}  // namespace

ShowPlayer::ShowPlayer(const PlayerOptions& options)
    : system_(nullptr, false, showWidth, showHeight, 32, prepare(options).fullscreen) {
    if (system_.hasContext()) QORA_VerifyExtension("GL_ARB_multitexture");
}

ShowPlayer::~ShowPlayer() {
    if (returnDir_.empty()) return;
    // The members are destroyed after this body; the effects' files are all read by now.
    std::error_code ec;
    std::filesystem::current_path(returnDir_, ec);
}

bool ShowPlayer::enterFolder(const std::string& folder) {
    if (folder == "." || folder.empty()) return true;
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    std::filesystem::current_path(folder, ec);
    if (ec) return false;
    if (returnDir_.empty()) returnDir_ = here;
    return true;
}

LoadResult ShowPlayer::loadShow(const std::string& folder) {
    if (!enterFolder(folder)) return system_.load(nullptr);
    return system_.load("demo.demo");
}

void ShowPlayer::drawFrame(float t, float frameTime) {
    clearScreen();
    system_.drawFrame(t, frameTime);
}

}  // namespace Demo
