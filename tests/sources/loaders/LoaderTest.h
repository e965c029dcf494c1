#pragma once
// The picture-loader host with one of our loader plug-ins, for the loaders' own tests.
#include "sources/PluginPictures.h"

#include "TestSupport.h"
#include "compose/MWGraphic.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace muralto::test {

class LoaderTest : public ProgramTest {
protected:
    // The plug-in of that file name, from the program folder.
    void LoadPlugin(const std::string& plugin) {
        std::filesystem::create_directories(home / "plugins");
        std::filesystem::copy_file(std::string(MURALTO_PROGRAM_DIR) + "/" + plugin,
                                   home / ("plugins/" + plugin));
        host = std::make_unique<TSPIs>();
        host->SearchOptions = 0;
        ReadPicturesThrough(*host);
        host->LoadPlugins(home / ("plugins/" + plugin));
        ASSERT_EQ(host->Count(), 1);
    }
    void TearDown() override {
        host.reset();
        ProgramTest::TearDown();
    }
    // A file of the plug-in's fuzz corpus.
    static std::string Corpus(const std::string& relative) {
        return Fixture("../../fuzz/corpus/" + relative);
    }
    // The picture as the program loads it, as 24 bits; null when it cannot.
    static BitmapPtr Load(const std::string& path) {
        BitmapPtr bitmap;
        TGraphicServer server;
        if (server.LoadPicture(path, bitmap) != lrLoaded)
            return nullptr;
        server.ToBits24(bitmap);
        return bitmap;
    }
    // A bitmap file made by another tool, as 24 bits; null when unreadable.
    static BitmapPtr ReadBmp24(const std::string& path) {
        const BitmapPtr read = ReadBmpFile(path);
        return read ? BitmapPtr(mtgdi_convert(read.get(), MT_PF24)) : nullptr;
    }
    // Runs a shell command; true when it succeeded.
    static bool Run(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }
    std::unique_ptr<TSPIs> host;
};

} // namespace muralto::test
