#include "ProgramState.h"

#include "ChangePipeline.h"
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

// Each object with its installation beside it; members are made in order and installed as
// they are made, so later ones may use earlier ones, and go in the reverse order.
struct TProgramState::Members {
    template <class T> struct Held {
        Held() : installed(object) {}
        T object;
        TInstalled<T> installed;
    };
    Held<TParamOption> params;
    Held<TCommandOptions> options;
    Held<TFormatNames> formatNames;
    Held<TSetting> setting;
    Held<TDeskTop> desktop;
    Held<TDefaultDataMode> defaultDataMode;
    Held<TFileBuffer> wallpapers;
    Held<TWaveBuffer> sounds;
    Held<TTextuerBuffer> textures;
    Held<TDataFileRecords> dataFiles;
    Held<TCalenderList> calendars;
    Held<TAnnoList> dates;
    Held<TDrawNameList> fileNames;
    Held<TEffectList> effects;
    Held<TPictureLoaders> loaders;
    Held<TChangePipeline> pipeline;
};

TProgramState::TProgramState() : members_(std::make_unique<Members>()) {
    TChangePipeline& pipeline = members_->pipeline.object;
    pipeline.Decorations = {&members_->fileNames.object, &members_->dates.object,
                            &members_->calendars.object};
    pipeline.Effects = &members_->effects.object;
}

TProgramState::~TProgramState() = default;

} // namespace muralto
