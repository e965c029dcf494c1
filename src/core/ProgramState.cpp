#include "ProgramState.h"

#include "ChangePipeline.h"
#include "DataState.h"
#include "base/Current.h"
#include "compose/PictureReader.h"
#include "decor/OptList.h"
#include "decor/PatternDrawing.h"
#include "effects/EffectList.h"
#include "sources/PluginPictures.h"

namespace muralto {

// Made in this order and gone in the reverse one: the data first, so the drawings and the
// pipeline never outlive what they draw from.
struct TProgramState::Members {
    // The formats first: the plug-in host, held with the data, unregisters from them.
    TCurrentObject<TPictureFormats> pictureFormats;
    TDataState data;
    TPluginFormats pluginFormats;
    TPatternDrawing calendars{pkCalendar}, fileNames{pkFileName}, dates{pkDate};
    TCurrentObject<TChangePipeline> pipeline;
};

TProgramState::TProgramState() : members_(std::make_unique<Members>()) {
    TChangePipeline& pipeline = members_->pipeline.object;
    pipeline.Decorations = {&members_->calendars, &members_->fileNames, &members_->dates};
    pipeline.Effects = &EffectList();
}

TProgramState::~TProgramState() = default;

} // namespace muralto
