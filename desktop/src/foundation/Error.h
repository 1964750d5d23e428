#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <string>

namespace Quillfen {

// The base of every error the program raises. It carries a message meant for a
// person, an optional inner error, and the stack where it was made, so that a
// log line can tell where a failure started even after it crossed threads.
class Error : public std::exception {
public:
    explicit Error(QString message, std::exception_ptr inner = nullptr);
    ~Error() override;

    const QString& Message() const { return message_; }
    std::exception_ptr Inner() const { return inner_; }
    // The frames captured when the error was made, innermost first.
    const QStringList& Stack() const { return stack_; }
    // The short type name written in log lines, such as "SqlServerError".
    virtual QString TypeName() const { return QStringLiteral("Error"); }

    const char* what() const noexcept override;

private:
    QString message_;
    std::exception_ptr inner_;
    QStringList stack_;
    std::string what_;
};

// The message of any exception: an Error's own message, else what().
QString MessageOf(const std::exception& error);
// The log type name of any exception: an Error's TypeName, else the C++ type.
QString TypeNameOf(const std::exception& error);

}

// Declares an error type that adds nothing but its kind to its base.
#define QUILLFEN_DECLARE_ERROR(Name, Base)                                        \
    class Name : public Base {                                                    \
    public:                                                                       \
        using Base::Base;                                                         \
        QString TypeName() const override { return QStringLiteral(#Name); }       \
    }
