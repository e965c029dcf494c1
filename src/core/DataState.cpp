/*
 * Owns every piece of the run's data through one heap block, so the header names none of their
 * types. Constructing a TDataState builds all the members together, and destroying it takes them
 * all down with it.
 */
#include "DataState.h"

#include "CmdParam.h"
#include "DataFiles.h"
#include "base/Current.h"
#include "buffer/MWBuf.h"
#include "decor/OptList.h"
#include "desktop/DeskTop.h"
#include "effects/EffectList.h"
#include "settings/Options.h"
#include "sources/SPIs.h"

namespace muralto {

// Made in this order and gone in the reverse one.
struct TDataState::Members {
    TCurrentObject<TParamOption> params;
    TCurrentObject<TCommandOptions> options;
    TCurrentObject<TFormatNames> formatNames;
    TCurrentObject<TSetting> setting;
    TCurrentObject<TDeskTop> desktop;
    TCurrentObject<TDefaultDataMode> defaultDataMode;
    TCurrentObject<TFileBuffer> wallpapers;
    TCurrentObject<TWaveBuffer> sounds;
    TCurrentObject<TTextuerBuffer> textures;
    TCurrentObject<TDataFileRecords> dataFiles;
    TCurrentObject<TCalenderList> calendars;
    TCurrentObject<TAnnoList> dates;
    TCurrentObject<TDrawNameList> fileNames;
    TCurrentObject<TEffectList> effects;
    TCurrentObject<TPictureLoaders> loaders;
};

// make_unique builds each member in declaration order; if one constructor throws, the members
// already built are destroyed before the exception leaves.
TDataState::TDataState() : members_(std::make_unique<Members>()) {}

// Defaulted here, where Members is a complete type, because unique_ptr's deleter needs the full
// type.
TDataState::~TDataState() = default;

} // namespace muralto
