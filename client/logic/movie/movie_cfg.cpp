/*
 * Declares the column layout of the movie and movie-dialogue tables and reads movie cells by id.
 * The readers address cells by column number, so the order of the DecCol calls must match the
 * enums in the header; inserting a column shifts all the later ones. The table getters at the end
 * may return null, which callers have to check.
 */
#include "client/logic/movie/movie_cfg.h"

#include <cstdio>

#include "client/core/client_cfg_data.h"

namespace {

// Ids start at 1 and id n lies in row n - 1, so the last valid id equals the row count.
bool InRange(const STabConfigHelper& t, int32_t id) { return id > 0 && id <= t.GetRowNum(); }

}  // namespace

int32_t SMovieCfg::GetProfChg(int32_t id, int32_t prof) const
{
    // Profession 2 reads column 3. Without the check, -1 would read the id column and 4 the flag
    // column.
    if (prof < 0 || prof > 3)
        return 0;
    return GetIntCol(id, MOVIE_PROF_CHG + prof);
}

int32_t SMovieCfg::GetFlags(int32_t id) const { return GetIntCol(id, MOVIE_CFG_FLAG); }

// The row is checked here for the integer readers above and below; the column is passed on as
// given.
int32_t SMovieCfg::GetIntCol(int32_t id, int32_t col) const
{
    return InRange(*this, id) ? GetInt(id - 1, col) : 0;
}

int32_t SMovieCfg::GetEndMovieId(int32_t id) const { return GetIntCol(id, MOVIE_ENDMOVIE_ID); }

const char* SMovieCfg::GetStrCol(int32_t id, int32_t col) const
{
    return InRange(*this, id) ? GetStr(id - 1, col) : "";
}

SMovieCreator::SMovieCreator() : STabConfigCreatorT<SMovieCfg>("./settings/other/movie.txt")
{
    DecColInt("movie_cfg_id");
    char name[64];
    for (int32_t p = 0; p < 4; ++p) {
        std::snprintf(name, sizeof name, "movie_prof_chg_%d", p);
        DecColInt(name);
    }
    DecColInt("movie_cfg_flag");
    DecColInt("movie_cfg_fadtype");
    DecColStr("movie_cfg_desc", 128);
    DecColInt("movie_endmovie_id");
    // These nine fill columns 9 to 17, which puts the jump action at 18 and the end action at 19.
    for (const char* n : {"movie_cfg_playchgpos", "movie_cfg_endmainrole_x", "movie_cfg_endmainrole_y",
                          "movie_cfg_endmainrole_z", "movie_cfg_endmainrol", "movie_cfg_endmainpitch",
                          "movie_cfg_endmainyaw", "movie_cfg_spawn_exchage_id", "movie_cfg_webnouse"})
        DecColInt(n);
    DecColStr("movie_cfg_jump_action", 64);
    DecColStr("movie_cfg_end_action", 64);
}

SMovieDialogCreator::SMovieDialogCreator() : STabConfigCreatorT<SMovieDialogCfg>("./settings/other/moviedialog.txt")
{
    DecColInt("moviedialog_id");
    char name[64];
    for (int32_t p = 0; p < 3; ++p) {
        std::snprintf(name, sizeof name, "moviedialog_prof%d_trans_id", p);
        DecColInt(name);
    }
    DecColStr("moviedialog_endscript", 128);
    // The four columns of a stage must keep the order of the MOVIEDLG_STAGE_ offsets. Stage 2
    // takes columns 13 to 16, and 15 stages make 65 columns in all.
    for (int32_t s = 0; s < MOVIEDLG_STAGES; ++s) {
        std::snprintf(name, sizeof name, "moviedialog_stage%d_movieid", s);
        DecColInt(name);
        std::snprintf(name, sizeof name, "moviedialog_stage%d_subtitle", s);
        DecColStr(name, 64);
        std::snprintf(name, sizeof name, "moviedialog_stage%d_npc_tmpid", s);
        DecColInt(name);
        std::snprintf(name, sizeof name, "moviedialog_stage%d_action_id", s);
        DecColInt(name);
    }
}

SMovieCfg* SGetMovieTable()
{
    // The cast gives null for a missing table as well as for one of another type; both fall
    // through to the registry.
    if (auto* t = dynamic_cast<SMovieCfg*>(SGetMovieCfg()))
        return t;
    return dynamic_cast<SMovieCfg*>(SGetCfgAsTab("Movie"));
}

SMovieDialogCfg* SGetMovieDialogTable()
{
    if (auto* t = dynamic_cast<SMovieDialogCfg*>(SGetMovieDialogCfg()))
        return t;
    return dynamic_cast<SMovieDialogCfg*>(SGetCfgAsTab("MovieDialog"));
}
