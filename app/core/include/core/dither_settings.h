#pragma once
// How a picture is reduced to what an e-paper panel shows.  The configuration
// store keeps these values in the configuration file, so the numbers are
// fixed.

// Grey depth of a dithered picture.
enum tePkColorDepth {
    PK_COLOR_DEPTH_1BIT = 0,  // "1Bit": black and white
    PK_COLOR_DEPTH_4BIT = 1   // "4Bit": 16 grey levels
};

// Error-diffusion algorithm of a dither.
enum tePkDitherAlgorithm {
    PK_DITHER_ATKINSON = 0,
    PK_DITHER_RIEMERSMA = 1,
    PK_DITHER_FLOYD_STEINBERG = 2,
    PK_DITHER_BURKES = 3,
    PK_DITHER_JARVIS_JUDICE_NINKE = 4
};
