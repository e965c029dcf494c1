#pragma once
// The 44-byte attribute block of a registered picture, as the buffer file stores it after
// each name and the settings keep it as the defaults of new registrations.
#include <bit>
#include <cstddef>
#include <cstdint>

namespace muralto {

static_assert(std::endian::native == std::endian::little,
              "the stored blocks are little-endian and read in place");

#pragma pack(push, 1)
struct TDataInfRec {
    uint8_t ShowStyle = 0;
    uint8_t ResizeStyle = 0;
    uint8_t AnnoDominiType = 0;
    int32_t AnnoDominiPatternLen = 0;
    uint8_t CalenderType = 0;
    int32_t CalenderPatternLen = 0;
    uint8_t DrawFileNameType = 0;
    int32_t DrawFileNamePatternLen = 0;
    uint8_t Reserved = 0;
    uint8_t PlaySound = 0;
    int32_t WaveFileLen = 0;
    uint8_t EffectType = 0;
    int8_t Brightness = 0;
    int8_t Contrast = 0;
    int32_t EffectPatternLen = 0;
    int32_t TextuerFileLen = 0;
    uint32_t TransparentColor = 0;
    uint32_t BackColor = 0;
    uint8_t Flags = 0;
    uint8_t TransPos = 0;
};
#pragma pack(pop)
static_assert(sizeof(TDataInfRec) == 44);
static_assert(offsetof(TDataInfRec, CalenderPatternLen) == 8);
static_assert(offsetof(TDataInfRec, WaveFileLen) == 19);
static_assert(offsetof(TDataInfRec, EffectPatternLen) == 26);
static_assert(offsetof(TDataInfRec, TransparentColor) == 34);
static_assert(offsetof(TDataInfRec, Flags) == 42);

enum TDataInfFlag { difTransColor = 0, difTexRandom = 1, difSndRandom = 2, difBackGround = 3 };

// What a newly registered file gets outside default-data mode.
inline TDataInfRec InitialDataInfRec() {
    TDataInfRec rec;
    rec.AnnoDominiType = 3;
    rec.CalenderType = 3;
    rec.DrawFileNameType = 3;
    rec.Reserved = 1;
    rec.EffectType = 4;
    return rec;
}

} // namespace muralto
