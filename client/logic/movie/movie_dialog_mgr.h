// The SMovieDialogMgr game logic module (no server record category): runs one staged NPC
// conversation of the movie-dialogue table at a time, stage by stage, each stage a cut-scene or
// a line spoken by an NPC or by the player's own character.
#pragma once

#include <cstdint>
#include <string>

#include "client/core/logic_module.h"

// Main thread only.
class SMovieDialogMgr : public IClientLogicModule {
public:
    bool Init() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;

    // Id 0: nothing. Replaces a running dialogue without ending it.
    void StartMovieDialog(int32_t id);
    // Plays the next stage.
    void GotoNextMovieDialog();
    // Ends a loaded movie stage (its end goes on with the next stage), else plays the next stage.
    void PlayNextMovieDialog();
    void StopMovieDialog();
    // The end script becomes the row's end script, ";" when that is not empty, then the text.
    void AddAppendEndScript(const char* text);
    // The same with a script function called by its path (a last ":" passes the holding table)
    // with one value after the row's end script, in place of an appended text.
    void AddAppendEndCall(const char* path, int32_t value);
    // "OnPlayerEvent.OnNpcDlgStop", then the reliable named call "NtyStopMvDlg".
    void NtyStopNpcDialog();
    // The movie that ends the last started stage, in the player's profession variant; 0 when no
    // stage was started.
    int32_t GetPreMovieDialogMovieId() const;
    // The stage under the stage counter (the next to play); -1 or "" out of range.
    int32_t GetCurMovieDialogMovieId() const;
    const char* GetCurMovieDialogSubTitle() const;
    int32_t GetCurDialogNpcTmpId() const;
    int32_t GetCurDialogNpcActionId() const;
    // Builds the player's model in model slot 10; the representation id, or -1.
    int32_t GetClientDlgModelID();

    int32_t GetCurMovieDialogId() const { return m_DialogId; }
    int32_t GetStage() const { return m_Stage; }
    const std::string& GetEndScript() const { return m_EndScript; }

private:
    int32_t StageInt(int32_t stage, int32_t field) const;
    const char* StageStr(int32_t stage, int32_t field) const;
    const char* RowEndScript() const;

    int32_t m_DialogId = 0;
    int32_t m_Stage = 0;
    std::string m_EndScript;
    // The appended call; an empty path for none.
    std::string m_EndCallPath;
    int32_t m_EndCallValue = 0;
};
