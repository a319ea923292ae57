/*
 * Holds the rows of one query in memory as a list with a current position, and writes inserts,
 * updates and deletes back to the single table the query reads. Open loads the rows and works out
 * the table and key column that writing depends on. AddNew or the first setValue starts an edit in
 * m_edit and m_changed, apart from m_records; Update turns that edit into SQL, while CancelUpdate,
 * which the moves also call, drops it. Records are identified by bookmarks, since their indexes
 * shift on removal. Signals go out after the stored state has changed, so listeners read the new
 * state.
 */
#include "platform/ClientRecordset.h"

#include <QRegularExpression>

namespace zel {

namespace {

// "SELECT <list> FROM <table> [WHERE ...] [ORDER BY ...]": the list and the one table, or an
// empty table when the query reads anything else (a join, several tables, a subquery).
void parseSource(const QString& sql, QString* selectList, QString* table)
{
    // The list match is lazy and ends at the first FROM followed by a plain table name and then
    // white space or the end. "SELECT id, name FROM dbo.items ORDER BY name" gives "id, name" and
    // "dbo.items".
    static const QRegularExpression shape(
        QStringLiteral("^\\s*select\\s+(.+?)\\s+from\\s+([A-Za-z_][A-Za-z0-9_]*(?:\\.[A-Za-z_][A-Za-z0-9_]*)?)"
                       "(\\s.*)?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Whatever follows the table must be blank or begin with WHERE, ORDER BY or GROUP BY. "FROM a
    // JOIN b" and an aliased "FROM items i" both fail here, which leaves the table empty and the
    // recordset not updatable.
    static const QRegularExpression tail(QStringLiteral("^\\s*(?:(?:where|order\\s+by|group\\s+by)\\b.*)?$"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    selectList->clear();
    table->clear();
    const auto m = shape.match(sql);
    if (!m.hasMatch() || !tail.match(m.captured(3)).hasMatch())
        return;
    *selectList = m.captured(1).trimmed();
    *table = m.captured(2);
}

[[noreturn]] void notUpdatable(const QString& why)
{
    throw DbError(why, ClientRecordset::kNotUpdatable);
}

} // namespace

ClientRecordset::ClientRecordset() = default;
ClientRecordset::~ClientRecordset() = default;

void ClientRecordset::Open(const QString& source, const ConnectionPtr& cnn, int cursorType, int lockType,
                           int options)
{
    if (m_open)
        throw DbError(QStringLiteral("Operation is not allowed when the object is open."), -2146824583);
    if (!cnn || !cnn->isOpen())
        throw DbError(QStringLiteral("The connection cannot be used to perform this operation. It is either "
                                     "closed or invalid in this context."),
                      -2146824584);
    // Everything that can throw on the database side runs before the first member is assigned, so
    // a failed Open leaves the recordset closed with its previous members intact.
    RecordsetPtr rs = cnn->OpenRecordset(source);
    QString list, table;
    parseSource(source, &list, &table);
    int key = -1;
    const bool updatable = lockType != adLockReadOnly && lockType != adLockUnspecified;
    if (updatable && !table.isEmpty()) {
        // Writing finds a row by one key value, so a table with no primary key or a composite one
        // leaves key at -1. The key column must also be among the selected fields, because its
        // value is taken from the loaded row.
        const QStringList pk = cnn->primaryKey(table);
        if (pk.size() == 1)
            key = rs->fieldIndex(pk.first());
    }

    m_cnn = cnn;
    m_source = source;
    m_table = table;
    m_selectList = list;
    m_fields.clear();
    for (int i = 0; i < rs->FieldCount(); ++i)
        m_fields.append(rs->fieldInfo(i));
    m_key = key;
    m_records.clear();
    m_records.reserve(rs->RecordCount());
    // The bookmark counter is not restarted by Open, so a bookmark kept from an earlier result
    // cannot match a record of this one.
    for (const QVector<QVariant>& row : rs->rows())
        m_records.append(Record{m_nextBookmark++, row});
    // With an empty result, position 0 equals the record count, which requireCurrent treats as no
    // current record.
    m_pos = 0;
    m_cursorType = cursorType;
    m_lockType = lockType;
    m_options = options;
    m_editMode = adEditNone;
    m_open = true;
    emit recordsetReset();
}

void ClientRecordset::Close()
{
    if (!m_open)
        return;
    // The records and the connection are let go before the signal, so a listener that reacts to it
    // finds an empty, closed recordset. Closing twice does nothing the second time.
    m_open = false;
    m_records.clear();
    m_editMode = adEditNone;
    m_cnn.reset();
    emit recordsetReset();
}

int ClientRecordset::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---- position ---------------------------------------------------------------------------------

void ClientRecordset::requireOpen() const
{
    if (!m_open)
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."), -2146824584);
}

void ClientRecordset::requireCurrent() const
{
    requireOpen();
    // A record being added has no place in m_records yet and lives in m_edit alone, so the
    // position is not checked in that mode. Code that goes on to index m_records by m_pos has to
    // leave add mode first, as Delete and Resync do.
    if (m_editMode != adEditAdd && (m_pos < 0 || m_pos >= m_records.size()))
        throw DbError(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                     "Requested operation requires a current record."),
                      kNoCurrentRecord);
}

// The checks go from lock type to table to key, so the message names the first obstacle. Once this
// passes, m_key is a usable field index, which keyOf, readBack and the SQL built in Update and
// Delete rely on.
void ClientRecordset::requireUpdatable() const
{
    if (m_lockType == adLockReadOnly || m_lockType == adLockUnspecified)
        notUpdatable(QStringLiteral("Current Recordset does not support updating. This may be a limitation of "
                                    "the provider, or of the selected locktype."));
    if (m_table.isEmpty())
        notUpdatable(QStringLiteral("Insufficient base table information for updating or refreshing."));
    if (m_key < 0)
        notUpdatable(QStringLiteral("Insufficient key column information for updating or refreshing."));
}

// Like the other moves, this discards a pending edit rather than saving it; a caller that wants to
// keep the changes must call Update first.
void ClientRecordset::MoveFirst()
{
    CancelUpdate();
    m_pos = 0;
}

void ClientRecordset::MoveLast()
{
    CancelUpdate();
    m_pos = m_records.isEmpty() ? 0 : int(m_records.size()) - 1;
}

void ClientRecordset::MoveNext()
{
    CancelUpdate();
    // The position may go one past the last record (the EOF state) and stays there on further
    // calls.
    if (m_pos < m_records.size())
        ++m_pos;
}

void ClientRecordset::MovePrevious()
{
    CancelUpdate();
    // Index -1 is the state before the first record; further calls leave it there.
    if (m_pos >= 0)
        --m_pos;
}

void ClientRecordset::setAbsolutePosition(int position)
{
    CancelUpdate();
    // Positions count from 1 and indexes from 0, so position 3 selects index 2.
    m_pos = position - 1;
}

qint64 ClientRecordset::Bookmark() const
{
    requireCurrent();
    return m_records.at(m_pos).bookmark;
}

void ClientRecordset::setBookmark(qint64 bookmark)
{
    // The lookup comes before CancelUpdate, so an unknown bookmark throws while the pending edit
    // and the position are still untouched.
    const int index = indexOfBookmark(bookmark);
    if (index < 0)
        throw DbError(QStringLiteral("The record has been deleted."), kNoCurrentRecord);
    CancelUpdate();
    m_pos = index;
}

int ClientRecordset::indexOfBookmark(qint64 bookmark) const
{
    for (int i = 0; i < m_records.size(); ++i)
        if (m_records.at(i).bookmark == bookmark)
            return i;
    return -1;
}

// Returns the bookmark of the first record whose key matches, or -1 if there is none, the key is
// null or the recordset has no key column. Values are compared as strings, so a key given as the
// text "7" finds a row that holds the integer 7.
qint64 ClientRecordset::findKey(const QVariant& key) const
{
    if (m_key < 0 || !key.isValid() || key.isNull())
        return -1;
    for (const Record& r : m_records) {
        const QVariant& v = r.values.at(m_key);
        if (!v.isNull() && v.toString() == key.toString())
            return r.bookmark;
    }
    return -1;
}

// ---- values -----------------------------------------------------------------------------------

QVariant ClientRecordset::value(int field) const
{
    requireCurrent();
    if (field < 0 || field >= m_fields.size())
        throw DbError(QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                     "name or ordinal."),
                      -2146825023);
    // During an edit the pending values are returned, so a caller reads back what it has just set
    // before Update has stored it.
    if (m_editMode != adEditNone)
        return m_edit.at(field);
    return m_records.at(m_pos).values.at(field);
}

QVariant ClientRecordset::value(const QString& name) const
{
    // An unknown name becomes index -1, which the range check in the other overload turns into the
    // "Item cannot be found" error.
    return value(fieldIndex(name));
}

QVariant ClientRecordset::OriginalValue(int field) const
{
    requireCurrent();
    // A record being added has no stored values, so the result is an invalid QVariant. In other
    // modes m_records still holds the values from before the edit, because setValue works on a
    // copy.
    if (m_editMode == adEditAdd)
        return QVariant();
    return m_records.at(m_pos).values.at(field);
}

QVariant ClientRecordset::keyOf(const Record& r) const
{
    return r.values.at(m_key);
}

// ---- changes ----------------------------------------------------------------------------------

void ClientRecordset::AddNew()
{
    requireOpen();
    // Checked before CancelUpdate, so a refused AddNew does not throw away an edit already in
    // progress.
    requireUpdatable();
    CancelUpdate();
    m_editMode = adEditAdd;
    // Fields start as invalid QVariants and unchanged, so Update leaves untouched ones out of the
    // INSERT and the database fills in their defaults. m_pos does not move, so cancelling returns
    // to the record that was current before.
    m_edit = QVector<QVariant>(m_fields.size());
    m_changed = QVector<bool>(m_fields.size(), false);
}

void ClientRecordset::setValue(int field, const QVariant& value)
{
    requireCurrent();
    if (field < 0 || field >= m_fields.size())
        throw DbError(QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                     "name or ordinal."),
                      -2146825023);
    // The first change to an existing record copies the whole row into m_edit. Updatability is
    // tested just here because AddNew has already tested it for a new record.
    if (m_editMode == adEditNone) {
        requireUpdatable();
        m_editMode = adEditInProgress;
        m_edit = m_records.at(m_pos).values;
        m_changed = QVector<bool>(m_fields.size(), false);
    }
    m_edit[field] = value;
    m_changed[field] = true;
}

void ClientRecordset::setValue(const QString& name, const QVariant& value)
{
    setValue(fieldIndex(name), value);
}

void ClientRecordset::CancelUpdate()
{
    m_editMode = adEditNone;
    m_edit.clear();
    m_changed.clear();
}

// Quotes a field name for the connected database, doubling the closing quote character inside it:
// a]b becomes [a]]b] on SQL Server, and a"b becomes "a""b" elsewhere.
QString ClientRecordset::column(int field) const
{
    QString name = m_fields.at(field).name;
    if (m_cnn && m_cnn->kind() == DbKind::SqlServer)
        return u'[' + name.replace(u']', QLatin1String("]]")) + u']';
    return u'"' + name.replace(u'"', QLatin1String("\"\"")) + u'"';
}

// Reads one row again by key, using the select list of the source query so that the values line up
// with m_fields by index. The source's WHERE is not applied, so a row that no longer meets it is
// still found. Returns false when the row is gone or the number of columns differs.
bool ClientRecordset::readBack(const QVariant& key, QVector<QVariant>* values)
{
    RecordsetPtr rs = m_cnn->OpenRecordset(QStringLiteral("SELECT ") + m_selectList + QStringLiteral(" FROM ") +
                                               m_table + QStringLiteral(" WHERE ") + column(m_key) +
                                               QStringLiteral(" = ?"),
                                           {key});
    if (rs->EOF_() || rs->FieldCount() != m_fields.size())
        return false;
    *values = rs->rows().first();
    return true;
}

void ClientRecordset::removeRecord(int index)
{
    // Taken before the removal, because the signal needs it once the record no longer exists.
    const qint64 bookmark = m_records.at(index).bookmark;
    m_records.removeAt(index);
    // Removing a record ahead of the current one shifts it down by one, so the position follows.
    // When the current record itself goes, its successor moves into its place, or the new last
    // record becomes current if there was no successor.
    if (index < m_pos)
        --m_pos;
    if (m_pos >= m_records.size())
        m_pos = m_records.isEmpty() ? 0 : int(m_records.size()) - 1;
    emit recordRemoved(bookmark);
}

// Called from the catch blocks of Update and Delete before they rethrow. Its own exceptions are
// swallowed, since one that escaped would replace the error the caller has to see. A row that no
// longer exists in the table is dropped from the list.
void ClientRecordset::resyncAfterFailure(int index)
{
    if (!(m_resync & adResyncConflicts) || index < 0 || index >= m_records.size())
        return;
    // The table's state is shown when it can be read; a second failure leaves the record as it was.
    try {
        QVector<QVariant> values;
        if (readBack(keyOf(m_records.at(index)), &values)) {
            m_records[index].values = values;
            emit recordChanged(m_records.at(index).bookmark);
        } else {
            removeRecord(index);
        }
    } catch (...) {
    }
}

void ClientRecordset::Update()
{
    requireOpen();
    if (m_editMode == adEditNone)
        return;
    requireUpdatable();
    // The edit is copied because CancelUpdate clears it before any SQL runs. A statement that
    // fails therefore leaves no edit pending, and the record keeps its stored values unless the
    // resync changes them.
    const QVector<QVariant> edit = m_edit;
    const QVector<bool> changed = m_changed;
    const bool adding = m_editMode == adEditAdd;
    const int index = m_pos;
    CancelUpdate();

    if (adding) {
        QStringList cols, marks;
        QVariantList params;
        for (int f = 0; f < m_fields.size(); ++f) {
            if (!changed.at(f))
                continue;
            cols << column(f);
            marks << QStringLiteral("?");
            params << edit.at(f);
        }
        const DbKind kind = m_cnn->kind();
        // SQL Server returns the new key through an OUTPUT clause, which must stand before VALUES
        // or DEFAULT VALUES: INSERT INTO t ([name]) OUTPUT INSERTED.[id] VALUES (?).
        const QString output =
            kind == DbKind::SqlServer ? QStringLiteral(" OUTPUT INSERTED.") + column(m_key) : QString();
        QString sql = QStringLiteral("INSERT INTO ") + m_table;
        sql += cols.isEmpty() ? output + QStringLiteral(" DEFAULT VALUES")
                              : QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + u')' + output +
                                    QStringLiteral(" VALUES (") + marks.join(QStringLiteral(", ")) + u')';
        // A key set by the caller is the starting value; PostgreSQL and SQL Server replace it with
        // the key the statement returns.
        QVariant key = changed.at(m_key) ? edit.at(m_key) : QVariant();
        if (kind == DbKind::PostgreSQL) {
            RecordsetPtr rs = m_cnn->OpenRecordset(sql + QStringLiteral(" RETURNING ") + column(m_key), params);
            if (!rs->EOF_())
                key = rs->value(0);
        } else if (kind == DbKind::SqlServer) {
            RecordsetPtr rs = m_cnn->OpenRecordset(sql, params);
            if (!rs->EOF_())
                key = rs->value(0);
        } else {
            m_cnn->Execute(sql, params);
            // last_insert_rowid() belongs to the connection, so it must be asked on the same one,
            // before another insert. It is skipped when the caller supplied the key.
            if (!changed.at(m_key))
                key = m_cnn->OpenRecordset(QStringLiteral("SELECT last_insert_rowid()"))->value(0);
        }
        Record r{m_nextBookmark++, edit};
        r.values[m_key] = key;
        // Reading the row back brings in what the database filled in itself, such as defaults.
        // Without it, or when the row is not found, the record holds just the assigned values and
        // the key.
        if (m_resync & (adResyncInserts | adResyncAutoIncrement)) {
            QVector<QVariant> values;
            if (readBack(key, &values))
                r.values = values;
        }
        m_records.append(r);
        // The new record goes to the end of the list whatever order the query asked for, and
        // becomes current before listeners are told.
        m_pos = int(m_records.size()) - 1;
        emit recordAdded(r.bookmark);
        return;
    }

    // An update names the row by its key and asks that each changed field still holds the value
    // it had when it was read.
    Record& current = m_records[index];
    const qint64 bookmark = current.bookmark;
    // With key 7, name changed from "a" to "b" and note from NULL to "x", the condition is id = ?
    // AND name = ? AND note IS NULL. NULL needs its own form because "= NULL" is never true in
    // SQL.
    QStringList sets, where{column(m_key) + QStringLiteral(" = ?")};
    QVariantList setParams, whereParams{keyOf(current)};
    for (int f = 0; f < m_fields.size(); ++f) {
        if (!changed.at(f))
            continue;
        sets << column(f) + QStringLiteral(" = ?");
        setParams << edit.at(f);
        const QVariant& original = current.values.at(f);
        if (original.isNull()) {
            where << column(f) + QStringLiteral(" IS NULL");
        } else {
            where << column(f) + QStringLiteral(" = ?");
            whereParams << original;
        }
    }
    if (sets.isEmpty())
        return;
    try {
        qint64 affected = 0;
        // The placeholders are positional and SET comes before WHERE, so the new values must
        // precede the key and the old values: b, x, 7, a in the example above.
        m_cnn->Execute(QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") +
                           sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                           where.join(QStringLiteral(" AND ")),
                       setParams + whereParams, &affected);
        // No row matches when someone else has changed one of these fields or deleted the row.
        // Throwing inside the try sends this case through the same resync as a database error.
        if (affected != 1)
            throw DbError(QStringLiteral("Row cannot be located for updating. Some values may have been "
                                         "changed since it was last read."),
                          kRowNotFound);
    } catch (...) {
        resyncAfterFailure(indexOfBookmark(bookmark));
        throw;
    }
    const int at = indexOfBookmark(bookmark);
    // The edit holds the complete row, with unchanged fields copied when it began, so it can
    // replace the stored values as a whole.
    m_records[at].values = edit;
    if (m_resync & adResyncUpdates) {
        QVector<QVariant> values;
        // The key is taken from the edit, not from the old values, because the update may have
        // changed the key itself.
        if (readBack(edit.at(m_key), &values))
            m_records[at].values = values;
    }
    emit recordChanged(bookmark);
}

void ClientRecordset::Delete()
{
    requireOpen();
    // The edit is cancelled before requireCurrent, which would otherwise let add mode through
    // without checking that m_pos points at a record.
    CancelUpdate();
    requireCurrent();
    requireUpdatable();
    const qint64 bookmark = m_records.at(m_pos).bookmark;
    try {
        qint64 affected = 0;
        // The row is matched by key alone, so unlike Update this does not notice that other fields
        // have changed since the row was read.
        m_cnn->Execute(QStringLiteral("DELETE FROM ") + m_table + QStringLiteral(" WHERE ") + column(m_key) +
                           QStringLiteral(" = ?"),
                       {keyOf(m_records.at(m_pos))}, &affected);
        if (affected != 1)
            throw DbError(QStringLiteral("Row cannot be located for deletion. It may have been deleted since it "
                                         "was last read."),
                          kRowNotFound);
    } catch (...) {
        resyncAfterFailure(indexOfBookmark(bookmark));
        throw;
    }
    removeRecord(indexOfBookmark(bookmark));
}

void ClientRecordset::Resync()
{
    requireOpen();
    CancelUpdate();
    requireCurrent();
    // Reading again needs the key but not the rest of requireUpdatable. Open looks for a key just
    // when the lock type allows updates, so a read-only recordset ends here too.
    if (m_key < 0)
        notUpdatable(QStringLiteral("Insufficient key column information for updating or refreshing."));
    QVector<QVariant> values;
    if (readBack(keyOf(m_records.at(m_pos)), &values)) {
        m_records[m_pos].values = values;
        emit recordChanged(m_records.at(m_pos).bookmark);
    } else {
        // The row is gone from the table, so its record is removed and listeners get recordRemoved
        // instead of recordChanged.
        removeRecord(m_pos);
    }
}

} // namespace zel
