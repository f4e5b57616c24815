#include "InsertedFields.h"

const std::vector<char>& InsertedFields(TIBDatabase& db, TIBTransaction& tr, const QString& table,
                                        const TDataSet& set, const TRow& row,
                                        const std::vector<char>& assigned, std::vector<char>& buffer) {
    const QSet<QString>* defaulted = nullptr; // asked only for a row that sets a NULL
    bool leftOut = false;
    for (size_t i = 0; i < assigned.size(); ++i) { // a field's index is its position
        if (!assigned[i] || !IsNull(row[i])) continue;
        if (!defaulted) defaulted = &db.DefaultedColumns(table, tr);
        if (defaulted->isEmpty()) return assigned;
        if (!defaulted->contains(set.Fields()[i]->FieldName())) continue;
        if (!leftOut) buffer = assigned; // keeps the buffer's memory from row to row
        leftOut = true;
        buffer[i] = 0;
    }
    return leftOut ? buffer : assigned;
}
