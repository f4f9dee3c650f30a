// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <new>
#include <stdexcept>
#include <string>

namespace skrivel {

// Errors raised by the platform layer. The application's error report shows what() and the
// program goes on; nothing below the handler that threw is run.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

// A file could not be created or opened for writing.
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

// A write to an open file failed part-way.
class EWriteError : public Exception {
public:
    using Exception::Exception;
};

// A bitmap could not be allocated.
class EOutOfMemory : public Exception {
public:
    using Exception::Exception;
};

// The picture does not fit the file format's fields.
class EFormatLimit : public Exception {
public:
    using Exception::Exception;
};

// Memory ran out part-way through a piece of work. The text is fixed, so raising and showing
// it takes no memory of its own.
class ENotEnoughMemory : public std::bad_alloc {
public:
    explicit ENotEnoughMemory(const char* text) noexcept : text_(text) {}
    const char* what() const noexcept override { return text_; }

private:
    const char* text_;
};

class EPrinter : public Exception {
public:
    using Exception::Exception;
};

} // namespace skrivel
