/* The picture-loader plug-in interface of Muralto on Linux: the published Susie import
 * plug-in entry points with fixed-width integer types. A plug-in is an ELF shared object
 * named "*.spi" that exports these functions with C linkage; memory blocks it hands back
 * are allocated with mtgdi's local-memory functions, so the host can free them.
 * This header and mtgdi.h are all an outside author needs. */
#ifndef MURALTO_SPI_H
#define MURALTO_SPI_H

#include "mtgdi.h"

#include <stdint.h>

#define SPI_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the entry points. */
enum {
    SPI_SUCCESS = 0,
    SPI_NOT_IMPLEMENTED = -1,
    SPI_ABORT = 1, /* the progress callback asked to stop */
    SPI_UNKNOWN_FORMAT = 2,
    SPI_BROKEN_DATA = 3,
    SPI_NO_MEMORY = 4,
    SPI_MEMORY_ERROR = 5,
    SPI_FILE_READ_ERROR = 6,
    SPI_INTERNAL_ERROR = 8
};

/* Input flag of GetPictureInfo and GetPicture: the data is in memory, or (file) the data
 * names the file and the length is where the picture starts in it. */
#define SPI_INPUT_MEMORY 1u
#define SPI_INPUT_FILE 0u

#pragma pack(push, 1)
typedef struct SpiPictureInfo {
    int32_t left, top;     /* where the picture lies */
    int32_t width, height; /* its size in pixels */
    uint16_t x_density, y_density;
    int16_t colorDepth;  /* bits per pixel */
    MTLocalHandle hInfo; /* text information, or null */
} SpiPictureInfo;
#pragma pack(pop)

/* Progress: (done, total, user data); a non-zero answer asks the plug-in to stop. */
typedef int32_t (*SpiProgressCallback)(int32_t done, int32_t total, intptr_t userData);

/* 0: interface version ("00IN" for import filters); 1: description; 2, 4, ...: extension
 * patterns ("*.png;*.apng"); 3, 5, ...: their format names. Returns the text's length,
 * 0 when there is no such number. */
typedef int32_t (*SpiGetPluginInfo)(int32_t number, char* buffer, int32_t bufferLength);
/* header: the file's first 2048 bytes, zero-padded when shorter. Non-zero: supported. */
typedef int32_t (*SpiIsSupported)(const char* fileName, const void* header);
typedef int32_t (*SpiGetPictureInfo)(const char* data, intptr_t length, uint32_t flag,
                                     SpiPictureInfo* info);
/* On success *info holds a BITMAPINFOHEADER (40 bytes, little-endian) with its colour
 * table and *bits the rows bottom-up, each padded to four bytes. */
typedef int32_t (*SpiGetPicture)(const char* data, intptr_t length, uint32_t flag,
                                 MTLocalHandle* info, MTLocalHandle* bits,
                                 SpiProgressCallback progress, intptr_t userData);

/* Optional, beside the four entry points: the picture handed over row by row while it is
 * decoded, so a host that will shrink it need never hold it whole. A host looks the
 * function up by its name, "GetPictureRows", and reads through GetPicture without it. */
typedef struct SpiRowSink {
    intptr_t userData;
    /* The picture's own size, before its pixels are decoded. *wishWidth and *wishHeight
     * hold the same on entry; the host may lower them to the size it will make of the
     * picture, and a plug-in that can decode smaller may then deliver any size from the
     * wish up to the full one. Non-zero: stop, nothing more is wanted. */
    int32_t (*size)(intptr_t userData, int32_t width, int32_t height, int32_t* wishWidth,
                    int32_t* wishHeight);
    /* The size of the rows that follow. Non-zero: stop. */
    int32_t (*start)(intptr_t userData, int32_t width, int32_t height);
    /* Where row y goes: width * 3 bytes of blue, green and red, transparency laid on
     * white. Rows are asked for once each, in order, top first; asking for row y says the
     * rows above it are written. Null: stop. */
    uint8_t* (*row)(intptr_t userData, int32_t y);
} SpiRowSink;
/* SPI_SUCCESS when every row was written, SPI_ABORT when the sink asked to stop, or the
 * error GetPicture would give. */
typedef int32_t (*SpiGetPictureRows)(const char* data, intptr_t length, uint32_t flag,
                                     const SpiRowSink* sink);

#ifdef __cplusplus
}
#endif
#endif
