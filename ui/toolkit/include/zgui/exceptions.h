// The toolkit's exceptions: each logs its description through the Logger when it is built.
#pragma once

#include "zgui/string.h"

#include <exception>

namespace ZGUI {

// Describes an error by message, type name, source file and line, on top of std::exception so that
// general handlers catch it too. The derived types add no data: each passes its own qualified name
// to this constructor and differs only in what a catch clause can select. They are siblings, so a
// handler for one does not catch another, and a handler for this base must come after theirs.
class Exception : public std::exception {
public:
    Exception(const String& message, const String& name, const String& filename, int line);
    ~Exception() noexcept override;

    // The standard base declares this noexcept, so the override must not throw.
    const char* what() const noexcept override;
    const String& getMessage() const { return d_message; }
    const String& getName() const { return d_name; }
    const String& getFileName() const { return d_filename; }
    int getLine() const { return d_line; }

protected:
    // Members are initialised in this order, with the file name before the name, unlike the
    // constructor's parameters.
    String d_message;
    String d_filename;
    String d_name;
    int d_line;
    String d_what;
};

class GenericException : public Exception {
public:
    GenericException(const String& message, const String& filename, int line)
        : Exception(message, "ZGUI::GenericException", filename, line) {}
};

// Event sets throw this when a scripted subscription is made without a script module.
class InvalidRequestException : public Exception {
public:
    InvalidRequestException(const String& message, const String& filename, int line)
        : Exception(message, "ZGUI::InvalidRequestException", filename, line) {}
};

class UnknownObjectException : public Exception {
public:
    UnknownObjectException(const String& message, const String& filename, int line)
        : Exception(message, "ZGUI::UnknownObjectException", filename, line) {}
};

class AlreadyExistsException : public Exception {
public:
    AlreadyExistsException(const String& message, const String& filename, int line)
        : Exception(message, "ZGUI::AlreadyExistsException", filename, line) {}
};

class NullObjectException : public Exception {
public:
    NullObjectException(const String& message, const String& filename, int line)
        : Exception(message, "ZGUI::NullObjectException", filename, line) {}
};

}  // namespace ZGUI
