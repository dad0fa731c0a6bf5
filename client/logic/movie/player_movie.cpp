/*
 * Tracks one server-ordered movie with two flags: m_Pending says that a movie is outstanding,
 * m_StopRequested that its end was already reported. PlayMovie arms them, ReqStopMovie sends at
 * most one request per arming, and StopMovie unloads and clears both. The dialogue part only picks
 * an id and passes it on.
 */
#include "client/logic/movie/player_movie.h"

#include "client/core/c2s_rpc.h"
#include "client/core/client_settings.h"
#include "client/logic/movie/movie_cfg.h"
#include "client/logic/movie/movie_dialog_mgr.h"
#include "client/logic/movie/movie_internal.h"
#include "client/logic/movie/movie_scene_mgr.h"

using namespace movieimpl;

int32_t SPlayerMovie::PlayMovie(int32_t movieId)
{
    SMovieCfg* cfg = SGetMovieTable();
    // A movie is skipped in tiny mode 2 for these two ids, or when its config column is 1. Without
    // a config table only the first test can skip.
    const bool skipped = (SGetTinyMode() == 2 && (movieId == 135 || movieId == 137)) ||
                         (cfg && cfg->GetIntCol(movieId, MOVIE_CFG_WEBNOUSE) == 1);
    SMovieSceneMgr* mgr = SceneMgr();
    if (skipped) {
        // Sends only when a movie is already outstanding.
        ReqStopMovie();
    } else if (mgr) {
        mgr->DirectPlay(movieId);
    }
    m_Pending = 1;
    // Both flags must be set before the check below. For a skipped movie with nothing outstanding,
    // the first request returns at once, and the one below is sent if the manager is idle.
    m_StopRequested = 0;
    // The server is never left waiting for a movie that did not load.
    if (!mgr || mgr->IsProcess() == 0)
        ReqStopMovie();
    return 1;
}

void SPlayerMovie::StopMovie()
{
    if (!m_Pending)
        return;
    if (SMovieSceneMgr* mgr = SceneMgr())
        mgr->Unload();
    m_Pending = 0;
    m_StopRequested = 0;
}

void SPlayerMovie::ReqStopMovie()
{
    if (!m_Pending || m_StopRequested)
        return;
    // Set before the call, so repeated NearEnd ticks send nothing more. m_Pending stays 1 until
    // StopMovie.
    m_StopRequested = 1;
    SC2SRPCCallerDef call("ReqStopMovie");
    call.DoCall(true, 10000, true);
}

void SPlayerMovieDialog::PlayMovieDialog(int32_t id)
{
    const SMovieUpperHooks& hooks = SGetMovieUpperHooks();
    int32_t prof = -1;
    if (!hooks.PlayerProf || !hooks.PlayerProf(m_PlayerIdx, prof))
        return;
    int32_t play = id;
    // Ids start at 1 and rows at 0: id 12 with profession 2 reads row 11, column
    // MOVIEDLG_PROF_TRANS + 2. A cell of 40 plays 40; anything below 1 keeps 12.
    if (SMovieDialogCfg* cfg = SGetMovieDialogTable()) {
        // Profession 3 reads the end-script column (a text): -1, no replacement.
        const int32_t trans = id > 0 && prof >= 0 ? cfg->GetInt(id - 1, MOVIEDLG_PROF_TRANS + prof) : -1;
        if (trans >= 1)
            play = trans;
    }
    if (SMovieDialogMgr* mgr = DialogMgr())
        mgr->StartMovieDialog(play);
}
