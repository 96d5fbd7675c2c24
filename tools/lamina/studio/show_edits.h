// The studio's edits of the show's TOML (docs/studio.md): each one a change of the values it
// changes, or whole tables added or removed, spliced into the file's own bytes (toml_splice.h),
// compiled before it is written, and written whole with AtomicOutput. Each carries the hash of
// the text it was made against; a file changed on disk since is never overwritten.
//
// Main thread (the studio's commands run there); the file is the only shared state.
#pragma once

#include "script/demo_file.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lamina::studio {

// The commands below, and undo and redo.
bool isEditCommand(const std::string& cmd);

// The new text for one edit command (not undo or redo) made on `text`, which must compile.
// False with error set when the command is malformed, names nothing the text has, or its
// result does not compile (the compiler's message, naming fileName). The result may equal the
// text (a move by 0).
// compiled, when given, gets the new text's script.
bool editShowText(const std::string& text, const std::string& fileName, const nlohmann::json& command,
                  std::string& newText, std::string& error, Demo::DemoScript* compiled = nullptr);

// The TOML file of one session with the studio's undo history, which also holds the key edits
// of the sync tracks' files (data/sync/*.track): one history across all of them, each step
// giving back its own file's exact bytes.
class ShowEditor {
public:
    // path: the file; fileName: how messages name it ("show.toml").
    ShowEditor(std::string path, std::string fileName);

    // How the history reaches the track files: pathOf names a track's file (absolute), restore
    // gives it back bytes (none: the file removed) and has the show play them, false with
    // error set when it cannot. Without them track steps are refused.
    struct TrackFiles {
        std::function<std::string(const std::string& track)> pathOf;
        std::function<bool(const std::string& track, const std::optional<std::string>& bytes, std::string& error)>
            restore;
    };
    void setTrackFiles(TrackFiles files) { trackFiles_ = std::move(files); }
    // The bytes of the track's file now; none when there is no such file. False with error
    // set when it is there and cannot be read.
    bool readTrackFile(const std::string& track, std::optional<std::string>& bytes, std::string& error) const;
    // A key edit of a track, made and written elsewhere, as one step of the history: its file's
    // bytes before and after it. Clears what could be redone; a change of nothing is no step.
    void recordTrackEdit(const std::string& track, std::optional<std::string> before, std::optional<std::string> after);

    // Carries out an edit, undo or redo. The reply's fields: {"ok":true,"hash":H} (H the
    // hash of the file now, changed or not; an undo or redo of a track's step names the
    // "track" instead), or {"ok":false,"error":...}, with "stale":true when the file on disk
    // is not the text the edit was made against (or the track's file not the bytes its step
    // left). wrote() tells whether the TOML was written.
    nlohmann::json run(const nlohmann::json& command);
    bool wrote() const { return wrote_; }
    // After an edit (not an undo or redo) that wrote: the bytes written and their script, so
    // the session need not read and compile them again.
    const std::string& writtenText() const { return writtenText_; }
    const std::optional<Demo::DemoScript>& writtenScript() const { return writtenScript_; }

    size_t undoSteps() const { return undo_.size(); }
    size_t redoSteps() const { return redo_.size(); }

private:
    // One step: the file's exact bytes before and after it.
    struct Step {
        std::string track;  // empty: the TOML; else the sync track whose file it is
        std::optional<std::string> before, after;  // none: no file (the TOML always has one)
        std::string gesture;  // consecutive edits with the same non-empty gesture merge
    };
    void pushStep(Step step);
    nlohmann::json undoOrRedoTrack(bool undo);
    nlohmann::json stale() const;
    // Writes text in place of `replaced`, the bytes the file held when the edit read it.
    nlohmann::json write(const std::string& text, const std::string& replaced);
    nlohmann::json undoOrRedo(const nlohmann::json& command, bool undo);

    std::string path_;
    std::string fileName_;
    std::vector<Step> undo_, redo_;
    std::string lastGesture_;  // of the edit that made undo_.back(); empty after an undo or redo
    bool wrote_ = false;
    std::string writtenText_;
    std::optional<Demo::DemoScript> writtenScript_;
    TrackFiles trackFiles_;
};

}  // namespace lamina::studio
