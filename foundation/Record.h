#pragma once
// A table row handled as an ordered set of variant fields, identity RNo first: what the record
// writers (ADD_<table>, UPD_<table>) take. Field names match without regard to case.
//
// A field holds nothing (Empty: an invalid QVariant, the state of a field never set), Null
// (vbNull(): a valid variant holding no value), text, a number or a date. The writers render
// Empty and Null the same way except in number columns, where Empty gives 0 and Null makes the
// writer fail. Values read from a Recordset come as an invalid QVariant for a database NULL,
// so a row copied from a result set carries Empty there.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace zel {

inline QVariant vbNull()
{
    return QVariant::fromValue(nullptr);
}
inline bool isVbNull(const QVariant& v)
{
    return v.isValid() && v.isNull();
}
inline bool isVbEmpty(const QVariant& v)
{
    return !v.isValid();
}

class Record
{
public:
    Record() = default;
    // A record with these fields, all Empty.
    explicit Record(const QStringList& fieldNames) : m_names(fieldNames), m_values(fieldNames.size()) {}

    int FieldCount() const { return m_names.size(); }
    const QStringList& fieldNames() const { return m_names; }
    QString fieldName(int index) const { return m_names.at(index); }
    // Index of the field, letter case ignored; -1 when the record has no such field.
    int indexOf(const QString& name) const
    {
        for (int i = 0; i < m_names.size(); ++i)
            if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    bool has(const QString& name) const { return indexOf(name) >= 0; }

    // The field's value; Empty for a field the record does not have.
    QVariant value(const QString& name) const
    {
        const int i = indexOf(name);
        return i < 0 ? QVariant() : m_values.at(i);
    }
    QVariant value(int index) const { return m_values.at(index); }
    QVariant operator[](const QString& name) const { return value(name); }

    // Sets a field; a field the record does not have yet is added at the end.
    void set(const QString& name, const QVariant& v)
    {
        const int i = indexOf(name);
        if (i >= 0) {
            m_values[i] = v;
        } else {
            m_names.append(name);
            m_values.append(v);
        }
    }
    void set(int index, const QVariant& v) { m_values[index] = v; }
    // Every field back to Empty.
    void clear()
    {
        for (QVariant& v : m_values)
            v = QVariant();
    }

private:
    QStringList m_names;
    QVector<QVariant> m_values;
};

} // namespace zel
