# SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# The file code's sources, relative to the source root: everything of output/ but printing.
# The main build makes the files library of them, the fuzz build (tests/fuzz) its own.
set(SKRIVEL_FILES_SOURCES
  output/BitmapSave.h output/BitmapSave.cpp
  output/TSafeReplace.h output/TSafeReplace.cpp
  output/StateFolder.h output/StateFolder.cpp
  output/SaveReplacing.h output/SaveReplacing.cpp
  output/DrawingFile.h
  output/DrawingFileText.h output/DrawingFileText.cpp
  output/DrawingFormat.h
  output/TSectionWriter.h output/TSectionWriter.cpp
  output/TSectionReader.h
  output/PointCodec.h output/PointCodec.cpp
  output/PictureCodec.h output/PictureCodec.cpp
  output/DrawingWriter.cpp
  output/DrawingReader.cpp
  output/SaveFormat.h output/SaveFormat.cpp
  output/PngFile.h output/PngFile.cpp
  output/PixelOutline.h output/PixelOutline.cpp
  output/SvgFile.h output/SvgFile.cpp
  output/TRecovery.h output/TRecovery.cpp
  output/TStrokeFile.h output/TStrokeFile.cpp
)
