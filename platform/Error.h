#pragma once
// Errors thrown below a procedure boundary. The error reporters read the exception being
// handled (std::current_exception) and take its number and description from it.
#include <QString>
#include <stdexcept>

namespace zel {

class Error : public std::runtime_error
{
public:
    // Numbers of database and system errors are negative, as the reporters show them.
    static constexpr long kDefaultNumber = -1;

    explicit Error(const QString& description, long number = kDefaultNumber)
        : std::runtime_error(description.toStdString()), m_description(description), m_number(number)
    {
    }
    long number() const { return m_number; }
    const QString& description() const { return m_description; }

private:
    QString m_description;
    long m_number;
};

// A failure reported by a database connection or statement.
class DbError : public Error
{
public:
    // The number ADO gives an unspecified provider failure.
    static constexpr long kProviderFailure = -2147467259;

    explicit DbError(const QString& description, long number = kProviderFailure) : Error(description, number) {}
};

} // namespace zel
