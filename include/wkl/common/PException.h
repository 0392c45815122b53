#pragma once

#include <exception>
#include <string>

namespace wkl {

// Base of the chart library's exceptions. Each one carries the source file and line
// where it was raised; what() gives the exception's own text (see each class).
class PException : public std::exception {
public:
    PException() = default;
    PException(const PException& other)
        : std::exception(other), m_code(other.m_code), m_sourceFile(other.m_sourceFile),
          m_sourceLine(other.m_sourceLine)
    {
    }
    // Assignment copies code, source file and line (the text is never set by the system).
    PException& operator=(const PException& other)
    {
        if (this != &other) {
            m_code = other.m_code;
            m_sourceFile = other.m_sourceFile;
            m_sourceLine = other.m_sourceLine;
        }
        return *this;
    }
    ~PException() override = default;

    virtual const char* GetName() const { return "PException"; }
    const char* what() const noexcept override { return GetName(); }

    void SetSource(const std::string& file, int line)
    {
        m_sourceFile = file;
        m_sourceLine = line;
    }
    [[noreturn]] void Raise(const std::string& file, int line)
    {
        SetSource(file, line);
        throw PException(*this);
    }

    const std::string& GetText() const { return m_text; }
    int GetCode() const { return m_code; }
    const std::string& GetSourceFile() const { return m_sourceFile; }
    int GetSourceLine() const { return m_sourceLine; }

protected:
    std::string m_text;
    int m_code = 0;
    std::string m_sourceFile;
    int m_sourceLine = 0;
};

// A failed assertion; what() is the assertion line "Assertion failed at <file>, line <n>:
// <expression>" (without the line feed).
class XAssertionFailed : public PException {
public:
    XAssertionFailed(std::string file, int line, std::string expression)
        : m_file(std::move(file)), m_line(line), m_expression(std::move(expression))
    {
        updateMessage();
    }
    XAssertionFailed(const XAssertionFailed&) = default;
    XAssertionFailed& operator=(const XAssertionFailed&) = default;

    const char* GetName() const override { return "_WKL_API XAssertionFailed"; }
    const char* what() const noexcept override { return m_message.c_str(); }

    void SetFile(const std::string& file) { m_file = file; updateMessage(); }
    void SetLine(int line) { m_line = line; updateMessage(); }
    void SetExpression(const std::string& expression) { m_expression = expression; updateMessage(); }
    const std::string& GetFile() const { return m_file; }
    int GetLine() const { return m_line; }
    const std::string& GetExpression() const { return m_expression; }

    [[noreturn]] void Raise(const std::string& file, int line)
    {
        SetSource(file, line);
        throw XAssertionFailed(*this);
    }

private:
    void updateMessage()
    {
        m_message = "Assertion failed at " + m_file + ", line " + std::to_string(m_line) + ": " + m_expression;
    }

    std::string m_file;
    int m_line = 0;
    std::string m_expression;
    std::string m_message;
};

// A null counted pointer was dereferenced; what() is the class name text.
class XNullPointer : public PException {
public:
    XNullPointer() = default;
    XNullPointer(const XNullPointer&) = default;
    XNullPointer& operator=(const XNullPointer&) = default;

    const char* GetName() const override { return "_WKL_API XNullPointer"; }

    [[noreturn]] void Raise(const std::string& file, int line)
    {
        SetSource(file, line);
        throw XNullPointer(*this);
    }
};

// An object that is no longer valid was used; what() is the object's name.
class XInvalidObject : public PException {
public:
    explicit XInvalidObject(std::string name) : m_name(std::move(name)) {}
    XInvalidObject(const XInvalidObject&) = default;
    XInvalidObject& operator=(const XInvalidObject&) = default;

    const char* GetName() const override { return "_WKL_API XInvalidObject"; }
    const char* what() const noexcept override { return m_name.c_str(); }
    const std::string& GetObjectName() const { return m_name; }

    [[noreturn]] void Raise(const std::string& file, int line)
    {
        SetSource(file, line);
        throw XInvalidObject(*this);
    }

private:
    std::string m_name;
};

// A copy that a counted pointer needed could not be made; what() is the operation text.
class XCopyConstructionFailed : public PException {
public:
    explicit XCopyConstructionFailed(std::string operation) : m_operation(std::move(operation)) {}
    XCopyConstructionFailed(const XCopyConstructionFailed&) = default;
    XCopyConstructionFailed& operator=(const XCopyConstructionFailed&) = default;

    const char* GetName() const override { return "_WKL_API XCopyConstructionFailed"; }
    const char* what() const noexcept override { return m_operation.c_str(); }
    const std::string& GetOperation() const { return m_operation; }

    [[noreturn]] void Raise(const std::string& file, int line)
    {
        SetSource(file, line);
        throw XCopyConstructionFailed(*this);
    }

private:
    std::string m_operation;
};

// The plain-text failures of the chart library ("type mismatch", the must-initialise
// text, the name of a class whose base operation was called): no file or line, what()
// is the text.
class PTextError : public std::exception {
public:
    explicit PTextError(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

} // namespace wkl
