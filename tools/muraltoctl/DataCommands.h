#pragma once
// The commands on the group's data alone: its buffers and watched folders, its settings,
// the settings database and the user groups. They run in muraltoctl itself, which loads
// none of the graphical libraries.
#include "Commands.h"

namespace muraltoctl {

int BufferList(const Arguments& args);
int BufferAdd(const Arguments& args);
int BufferCheck(const Arguments& args);
int BufferRemove(const Arguments& args);
int BufferSet(const Arguments& args);
int BufferNext(const Arguments& args);
int BufferExport(const Arguments& args);
int BufferImport(const Arguments& args);
int WatchList(const Arguments& args);
int WatchAdd(const Arguments& args);
int WatchRemove(const Arguments& args);
int WatchRun(const Arguments& args);
int SettingsGet(const Arguments& args);
int SettingsSet(const Arguments& args);
int SettingsList(const Arguments& args);
int RegistryExport(const Arguments& args);
int RegistryImport(const Arguments& args);
int RegistryRestore(const Arguments& args);
int GroupList(const Arguments& args);
int GroupAdd(const Arguments& args);
int GroupSwitch(const Arguments& args);
int GroupRename(const Arguments& args);
int GroupDelete(const Arguments& args);

} // namespace muraltoctl
