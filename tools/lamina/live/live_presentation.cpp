// What the session shows: the frame drawn and kept aside, presented with the HUD and the
// banner of problems, and written as a screenshot.
#include "live/live_session.h"
#include "live/session_internal.h"

#include "audio/midi_file_effect.h"
#include "base/file_problem.h"
#include "base/file_reader.h"
#include "base/random.h"
#include "cache/session_cache.h"
#include "capture/frame_images.h"
#include "live/editor_tracks.h"
#include "live/hud_overlay.h"
#include "live/rocket_link.h"
#include "show_end.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "player/frame_playback.h"
#include "player/script_swap.h"
#include "player/show_player.h"
#include "script/demo_file.h"
#include "script/script_toml.h"
#include "shell/gl_window.h"
#include "tracks/track_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace lamina {

using namespace session;

void LiveSession::showFrame(int64_t frame) {
    const auto started = std::chrono::steady_clock::now();
    playback_->drawFrame(frame);
    copyFrame();
    shown_ = frame;
    ++framesShown_;
    // The low spectrum channels, then the first MIDI tracks' countdowns (near 1 on a note-off),
    // as this frame left them: the playback may move on before the HUD is drawn again.
    const Demo::System& system = player_->system();
    shownBars_.clear();
    for (int c = 0; c < 32; ++c) shownBars_.push_back(std::clamp(system.syncChannels[c] * 4.0f, 0.0f, 1.0f));
    for (int track = 0; track < 16; ++track) {
        const float left = system.syncChannels[Demo::spectrumChannelCount + 2 * track];
        shownBars_.push_back(left > 0.0f ? std::clamp(1.0f - left, 0.0f, 1.0f) : 0.0f);
    }
    lastFrameMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    needsPresent_ = true;
    ++fpsWindowFrames_;
    const double window = std::chrono::duration<double>(std::chrono::steady_clock::now() - fpsWindowStart_).count();
    if (window >= 0.5) {
        measuredFps_ = fpsWindowFrames_ / window;
        fpsWindowFrames_ = 0;
        fpsWindowStart_ = std::chrono::steady_clock::now();
    }
    for (ProblemLine& line : takeMessages()) loadMessages_.push_back(std::move(line));
}

// The frame as the show drew it, kept aside: shown again while nothing moves, and what a
// screenshot writes. Blits ignore every fragment state but the scissor test.
void LiveSession::copyFrame() {
    glPushAttrib(GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameCopy_);
    glBlitFramebuffer(0, 0, Demo::showWidth, Demo::showHeight, 0, 0, Demo::showWidth,
                      Demo::showHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPopAttrib();
}

void LiveSession::present() {
    // The back buffer after a swap is undefined: put the frame back before the HUD.
    glPushAttrib(GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameCopy_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glBlitFramebuffer(0, 0, Demo::showWidth, Demo::showHeight, 0, 0, Demo::showWidth,
                      Demo::showHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPopAttrib();
    drawHud();
    platform::swapBuffers(Demo::deviceContext);
    needsPresent_ = false;
}


bool LiveSession::shot(const std::string& path, std::string& error) {
    std::vector<uint8_t> pixels(size_t(Demo::showWidth) * Demo::showHeight * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameCopy_);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Demo::showWidth, Demo::showHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPopClientAttrib();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    const fs::path target = fs::path(path).is_absolute() ? fs::path(path) : fs::path(startDir_) / path;
    return writePngFrame(target.string(), pixels.data(), Demo::showWidth, Demo::showHeight, error);
}

std::string LiveSession::shotToStartFolder(std::string& error) {
    char name[64];
    std::snprintf(name, sizeof name, "lamina-live-%09.3f.png", time());
    return shot(name, error) ? (fs::path(startDir_) / name).string() : std::string();
}


bool LiveSession::readShownFrame(int width, int height, std::vector<uint8_t>& rgb) {
    width = std::clamp(width, 1, Demo::showWidth);
    height = std::clamp(height, 1, Demo::showHeight);
    uint32_t source = frameCopy_;
    glPushAttrib(GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    if (width != Demo::showWidth || height != Demo::showHeight) {
        if (width != scaledWidth_ || height != scaledHeight_) {
            if (!scaledFrame_) {
                glGenFramebuffers(1, &scaledFrame_);
                glGenRenderbuffers(1, &scaledFrameStore_);
            }
            glBindRenderbuffer(GL_RENDERBUFFER, scaledFrameStore_);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, scaledFrame_);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scaledFrameStore_);
            scaledWidth_ = width;
            scaledHeight_ = height;
        }
        // Linear filtering averages two texels a direction: enough for a preview that a JPEG
        // blurs anyway.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frameCopy_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scaledFrame_);
        glBlitFramebuffer(0, 0, Demo::showWidth, Demo::showHeight, 0, 0, width, height,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        source = scaledFrame_;
    }
    rgb.resize(size_t(width) * size_t(height) * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPopClientAttrib();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPopAttrib();
    return true;
}

std::string LiveSession::banner() const {
    std::string text = compileError_;
    const size_t shown = 4;
    for (size_t i = 0; i < loadMessages_.size() && i < shown; ++i) {
        if (!text.empty()) text += "\n";
        text += loadMessages_[i].text;
    }
    if (loadMessages_.size() > shown)
        text += "\n... and " + std::to_string(loadMessages_.size() - shown) + " more on stderr";
    return text;
}

void LiveSession::drawHud() {
    HudContent content;
    if (!hudOn_) {
        content.banner = banner();
        hud_->draw(overlayShown(content, false), Demo::showWidth, Demo::showHeight);
        return;
    }
    char line[160];
    const double t = time();
    const BarBeat position = barBeat();
    std::snprintf(line, sizeof line, "%8.3f s   bar %ld.%ld   %.0f bpm", t, position.bar, position.beat, tempo());
    content.lines.push_back(line);
    std::snprintf(line, sizeof line, "%5.1f fps   %5.1f ms   %s   speed %gx", measuredFps_,
                  lastFrameMs_, playhead_->paused() ? "paused" : "playing", playhead_->speed());
    std::string state = line;
    if (auto range = loop()) {
        std::snprintf(line, sizeof line, "   loop %.2f..%.2f%s", range->first, range->second,
                      playhead_->loop() ? "" : " (off)");
        state += line;
    }
    content.lines.push_back(state);
    if (auto progress = seeking()) {
        std::snprintf(line, sizeof line, "seeking %.1f s \u2026 %.0f %%", progress->to, progress->done * 100.0);
        content.lines.push_back(line);
    } else if (!warm_ && (playhead_->paused() || shown_ >= static_cast<int64_t>(playhead_->end()))) {
        std::snprintf(line, sizeof line, "laying checkpoints: %.1f of %.0f s", checkpoints().to, endTime_);
        content.lines.push_back(line);
    }
    if (lastReload_) {
        std::snprintf(line, sizeof line, "reload: %s, %ld ms", lastReload_->ok ? "ok" : "failed",
                      lastReload_->milliseconds);
        content.lines.push_back(line);
    }
    if (editor_) {
        std::string state = "editor " + editor_->address() + (editor_->connected() ? ": connected" : ": waiting");
        if (auto clock = EditorTracks::rowClock(player_->system()))
            state += ", row " + std::to_string(static_cast<long>(std::floor((t - clock->start) * clock->rowsPerSecond + 1e-9)));
        content.lines.push_back(state);
    }
    // The active events, by layer, by their TOML names.
    const Demo::System& system = player_->system();
    const float ft = static_cast<float>(t);
    for (int32_t layer = 0; layer < Demo::layerCount; ++layer) {
        std::string names;
        for (int32_t i = 0; i < system.eventCount; ++i) {
            const Demo::TimelineEvent* e = system.events[i];
            if (!e || e->layer != layer || !(e->start < ft && ft < e->start + e->duration)) continue;
            if (!names.empty()) names += ", ";
            names += i < static_cast<int32_t>(names_.events.size()) ? names_.events[i] : "#" + std::to_string(i);
        }
        if (!names.empty()) content.lines.push_back("L" + std::to_string(layer) + "  " + names);
    }
    content.bars = shownBars_;
    content.banner = banner();
    hud_->draw(overlayShown(content, true), Demo::showWidth, Demo::showHeight);
}

}  // namespace lamina
