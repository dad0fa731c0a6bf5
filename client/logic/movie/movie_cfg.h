// The movie table ("Movie", one row per cut-scene) and the movie-dialogue table ("MovieDialog",
// one row per staged NPC dialogue), with the readers the cut-scene code uses.
#pragma once

#include <cstdint>

#include "client/core/tab_config.h"

// Columns of "./settings/other/movie.txt".
enum : int32_t {
    MOVIE_CFG_ID = 0,
    MOVIE_PROF_CHG = 1,  // + profession 0..3
    MOVIE_CFG_FLAG = 5,
    MOVIE_CFG_FADTYPE = 6,
    MOVIE_CFG_DESC = 7,
    MOVIE_ENDMOVIE_ID = 8,
    MOVIE_CFG_WEBNOUSE = 17,
    MOVIE_CFG_JUMP_ACTION = 18,
    MOVIE_CFG_END_ACTION = 19,
    MOVIE_CFG_COLUMN_COUNT = 20,
};

// Bits of movie_cfg_flag.
enum : int32_t {
    MOVIE_FLAG_KEEP_AUDIO = 0x01,
    MOVIE_FLAG_NPC = 0x02,
    MOVIE_FLAG_NO_STARTARG = 0x04,
    MOVIE_FLAG_STARTARG = 0x08,
    MOVIE_FLAG_NO_EDGE = 0x10,
    MOVIE_FLAG_SCENE = 0x20,
    MOVIE_FLAG_FADE = 0x40,
};

// Columns of "./settings/other/moviedialog.txt": the id, three profession replacements, the end
// script, then 15 stages of four columns (movie id, subtitle, speaker template, action).
enum : int32_t {
    MOVIEDLG_ID = 0,
    MOVIEDLG_PROF_TRANS = 1,  // + profession 0..2
    MOVIEDLG_ENDSCRIPT = 4,
    MOVIEDLG_STAGE = 5,  // + 4 * stage
    MOVIEDLG_STAGE_MOVIE = 0,
    MOVIEDLG_STAGE_SUBTITLE = 1,
    MOVIEDLG_STAGE_NPC = 2,
    MOVIEDLG_STAGE_ACTION = 3,
    MOVIEDLG_STAGES = 15,
    MOVIEDLG_COLUMN_COUNT = MOVIEDLG_STAGE + 4 * MOVIEDLG_STAGES,
};

// The loaded movie table. Rows by id (row id - 1); each reader gives 0 for id 0 or an id beyond
// the last row.
class SMovieCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The movie to play instead for a player of the profession (0..3); 0 = none.
    int32_t GetProfChg(int32_t id, int32_t prof) const;
    int32_t GetFlags(int32_t id) const;
    int32_t GetIntCol(int32_t id, int32_t col) const;
    int32_t GetEndMovieId(int32_t id) const;
    // "" likewise.
    const char* GetStrCol(int32_t id, int32_t col) const;
};

class SMovieCreator : public STabConfigCreatorT<SMovieCfg> {
public:
    SMovieCreator();
};

// The loaded movie-dialogue table; read through the cell readers with row id - 1.
class SMovieDialogCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

class SMovieDialogCreator : public STabConfigCreatorT<SMovieDialogCfg> {
public:
    SMovieDialogCreator();
};

// The client's loaded tables (the configuration data's, else the registry's), or null.
SMovieCfg* SGetMovieTable();
SMovieDialogCfg* SGetMovieDialogTable();
