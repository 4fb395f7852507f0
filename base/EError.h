#pragma once

#include <exception>
#include <string>

namespace glance {

// The root of Glance's own errors. Every error carries a message (the text a user reads), the name of
// its kind (shown as the caption of the watcher's message box and in the exception report text) and
// the address of the code that raised it (the module and offset of that report).
class EError : public std::exception {
public:
    const std::u16string& Message() const noexcept { return FMessage; }
    const char* ClassName() const noexcept { return FClassName; }
    const void* Address() const noexcept { return FAddress; }
    // The message in UTF-8.
    const char* what() const noexcept override { return FWhat.c_str(); }

protected:
    EError(const char* className, std::u16string message, const void* address);

private:
    const char* FClassName;
    std::u16string FMessage;
    std::string FWhat;
    const void* FAddress;
};

// Each kind's constructor is out of line and records its caller, the code that raised the error.

// A file could not be opened; the message names the file and gives the system's reason.
class EFileOpenError : public EError {
public:
    explicit EFileOpenError(std::u16string message);
};

// A value outside its allowed range ("Range check error").
class ERangeError : public EError {
public:
    ERangeError();
};

// A stream delivered fewer bytes than it had announced ("Stream read error").
class EReadError : public EError {
public:
    EReadError();
};

// A text that is not a valid number.
class EConvertError : public EError {
public:
    explicit EConvertError(std::u16string message);
};

// No running host could be found.
class EHostNotFoundError : public EError {
public:
    explicit EHostNotFoundError(std::u16string message);
};

// The picture decoder's process gave no usable answer; the message says what happened to it.
class EDecodeError : public EError {
public:
    enum class TKind {
        NotStarted,   // the decoder program could not be started
        Crashed,      // ended by a signal it did not get from us
        TimedOut,     // stopped at the time limit
        OutOfMemory,  // reached its memory limit
        EndedEarly,   // exited without an answer
        BrokenAnswer, // its answer was damaged or impossible
    };
    EDecodeError(TKind kind, std::u16string message);
    TKind Kind() const noexcept { return FKind; }

private:
    TKind FKind;
};

} // namespace glance
