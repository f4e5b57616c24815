/*
 * Holds a set's rows in memory with a current position and one edit buffer; each field reads
 * through FieldValue and writes through Convert and SetFieldValue. Insert or Edit fills buffer_
 * and clears assigned_, SetValue fills both, and Post checks required fields before the subclass's
 * DoPost stores the buffer and returns the row it now occupies. Cancel and navigation drop an
 * unposted buffer. Texts altered on reading are kept by row and field and reported once, the first
 * time the current row's value is read in browse state.
 */
#include "DataSet.h"

#include "FieldConversions.h"
#include "Text.h"

#include <algorithm>

// Returned by reference when there is no current row, so FieldValue can always return a reference.
const TValue TDataSet::kNull{};

// --- field ------------------------------------------------------------------------------------

TField::TField(TDataSet& dataSet, const TFieldDef& def, int index)
    : dataSet_(dataSet), def_(def), fieldName_(QString::fromLatin1(def.name)), latin1Name_(def.name),
      index_(index) {
    // The pointer came from a buffer local to AddField that does not outlive that call, so it is
    // cleared rather than kept.
    def_.name = nullptr; // the name lives in fieldName_
}

QString TField::Name() const {
    // The set's name and the field's name joined with no separator: set "Orders" and field "ID"
    // give "OrdersID".
    return dataSet_.Name() + fieldName_;
}

const TValue& TField::Value() const {
    // The altered text is reported before the value is returned, so whoever reads the value is
    // told first.
    if (dataSet_.HoldsAlteredTexts()) dataSet_.TellAlteredText(index_);
    return dataSet_.FieldValue(index_);
}

int32_t TField::AsInteger() const {
    return ToInt32(Value(), fieldName_);
}

int64_t TField::AsLargeInt() const {
    return ToInt64(Value(), fieldName_);
}
QString TField::AsString() const {
    return ToText(Value());
}
double TField::AsFloat() const {
    return ToDouble(Value());
}
TCurrency TField::AsCurrency() const {
    return ToCurrency(Value(), fieldName_);
}
TDateTime TField::AsDateTime() const {
    return ToDateTime(Value());
}

TValue TField::Store(const TValue& v) const {
    // A null value stays null for every field type.
    if (::IsNull(v)) return v;
    switch (def_.type) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
        return ToText(v);
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
        return ToInt64(v, fieldName_);
    case TFieldType::ftFloat:
        return ToDouble(v);
    case TFieldType::ftBCD:
        return ToCurrency(v, fieldName_);
    case TFieldType::ftDate:
        // A date keeps only its day with time zero; a time keeps only its time of day with day
        // zero.
        return FromDayAndTime(DatePart(ToDateTime(v)), 0);
    case TFieldType::ftTime:
        return FromDayAndTime(0, TimeOfDayUnits(ToDateTime(v)));
    case TFieldType::ftDateTime:
        return ToDateTime(v);
    }
    return v;
}

TValue TField::Convert(const TValue& v) const {
    // Store, then this field's limits: text length, currency scale and integer range.
    TValue s = Store(v);
    if (::IsNull(s)) return s;
    switch (def_.type) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar: {
        auto& text = std::get<QString>(s);
        // A size of zero or less means no limit; with size 10, a 12-character text keeps its first
        // 10 and TextCut gets both texts.
        if (def_.size > 0 && text.size() > def_.size) {
            const QString given = text;
            text.truncate(def_.size);
            dataSet_.TextCut(*this, given, text);
        }
        // Checked after cutting, so a text that ends up empty becomes null when the set asks for
        // it.
        if (text.isEmpty() && dataSet_.EmptyTextIsNull()) return TValue{};
        return s;
    }
    case TFieldType::ftBCD:
        return std::get<TCurrency>(s).CutTo(def_.scale);
    default:
        // Integer types are stored as int64 here, so the range of the declared type is checked
        // explicitly; a value outside it throws before anything is stored.
        if (IsIntegerType(def_.type)) {
            int64_t x = std::get<int64_t>(s);
            Range r = RangeOf(def_.type);
            if (x < r.low || x > r.high)
                throw ERangeError(
                    QString("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                        .arg(x)
                        .arg(fieldName_)
                        .arg(r.low)
                        .arg(r.high));
        }
        return s;
    }
}

void TField::SetValue(const TValue& v) {
    // Convert runs first, so a value it rejects leaves the buffer and assigned_ untouched.
    dataSet_.SetFieldValue(index_, Convert(v));
}

// --- dataset ----------------------------------------------------------------------------------

TDataSet::TDataSet(QString name) : name_(std::move(name)) {}

TDataSet::~TDataSet() = default;

void TDataSet::Fail(const QString& message) const {
    const QString where = Where();
    // The message is prefixed with Where() only when that text is not empty.
    throw EDatabaseError(where.isEmpty() ? message : where + ": " + message);
}

void TDataSet::HoldAltered(int row, int field, TAlteredText text) {
    // One key per row and field, computed in 64 bits: with 5 fields, row 3 field 2 gives 17.
    altered_.insert_or_assign(int64_t{row} * static_cast<int64_t>(fields_.size()) + field, std::move(text));
}

void TDataSet::TellAlteredText(int field) {
    // In edit or insert the value comes from the buffer, so nothing is reported there.
    if (current_ < 0 || state_ != TDataSetState::dsBrowse) return;
    auto it = altered_.find(int64_t{current_} * static_cast<int64_t>(fields_.size()) + field);
    if (it == altered_.end()) return;
    const TAlteredText text = std::move(it->second);
    // Erased before the hook is called, so a text is reported at most once, even if the hook
    // throws.
    altered_.erase(it); // told once
    TextHeldAltered(text);
}

void TDataSet::DefineFields(TFieldDefs defs) {
    for (const TFieldDef& d : defs)
        AddField(d, QString::fromLatin1(d.name));
}

int TDataSet::AddField(const TFieldDef& def, QString name) {
    // The field's index is its position in fields_ and in every row vector.
    int index = static_cast<int>(fields_.size());
    TFieldDef copy = def;
    QByteArray latin = name.toLatin1();
    copy.name = latin.constData();
    fields_.push_back(std::make_unique<TField>(*this, copy, index));
    byName_.insert(name, index);
    // Lets FieldByName(const char*) find a field without converting the name to QString.
    byLatin1_.emplace(fields_.back()->Latin1Name(), index);
    return index;
}

void TDataSet::ClearFields() {
    fields_.clear();
    byName_.clear();
    byLatin1_.clear();
}

TField* TDataSet::FindField(const QString& name) {
    auto it = byName_.find(name);
    // Tries the name as given, then in upper case: "code" finds a field named "CODE". Returns
    // nullptr when neither matches.
    if (it == byName_.end()) it = byName_.find(name.toUpper());
    return it == byName_.end() ? nullptr : fields_[*it].get();
}

TField& TDataSet::FieldByName(const char* name) {
    auto it = byLatin1_.find(std::string_view(name));
    if (it != byLatin1_.end()) return *fields_[it->second];
    // The QString lookup also tries upper case and fails with the set's Where() prefix.
    return FieldByName(QString::fromLatin1(name));
}

TField& TDataSet::FieldByName(const QString& name) {
    TField* f = FindField(name);
    if (!f) Fail(QString("Field '%1' not found").arg(name));
    return *f;
}

void TDataSet::Open() {
    if (Active()) return;
    rows_.clear();
    // Both are cleared before DoOpen, which fills rows_ and may hold altered texts again.
    altered_.clear();
    DoOpen();
    state_ = TDataSetState::dsBrowse;
    current_ = rows_.empty() ? -1 : 0;
    eof_ = rows_.empty();
    NotifyDataSetChanged();
}

void TDataSet::Close() {
    if (!Active()) return;
    DoClose();
    rows_.clear();
    // Releases the memory the rows held, not just their contents.
    rows_.shrink_to_fit();
    altered_.clear();
    buffer_.clear();
    state_ = TDataSetState::dsInactive;
    current_ = -1;
    eof_ = true;
    NotifyDataSetChanged();
}

void TDataSet::SetCurrent(int pos) {
    current_ = pos;
    eof_ = rows_.empty();
    NotifyRecordChanged();
}

void TDataSet::First() {
    if (!Active()) Fail("Cannot perform this operation on a closed dataset");
    SettlePending();
    SetCurrent(rows_.empty() ? -1 : 0);
}

void TDataSet::Next() {
    if (!Active()) Fail("Cannot perform this operation on a closed dataset");
    SettlePending();
    // Past the last row only eof_ is set; the current row stays the last one.
    if (current_ + 1 < RecordCount()) {
        current_++;
        NotifyRecordChanged();
    } else {
        eof_ = true;
    }
}

void TDataSet::SettlePending() {
    // An unposted insert or edit is cancelled, not posted: moving away loses it.
    if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsEdit) Cancel();
}

void TDataSet::Insert() {
    if (!Active()) Fail("Cannot perform this operation on a closed dataset");
    SettlePending();
    // A new row starts all null, with no field counted as assigned.
    buffer_.assign(fields_.size(), TValue{});
    assigned_.assign(fields_.size(), 0);
    state_ = TDataSetState::dsInsert;
    try {
        DoOnNewRecord();
    } catch (...) {
        Cancel(); // an insert whose defaults failed is abandoned
        throw;
    }
}

void TDataSet::Edit() {
    if (!Active()) Fail("Cannot perform this operation on a closed dataset");
    // A second Edit keeps the buffer as it stands.
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
    if (current_ < 0) Fail("Cannot perform this operation on an empty dataset");
    buffer_ = rows_[current_];
    assigned_.assign(fields_.size(), 0);
    state_ = TDataSetState::dsEdit;
}

void TDataSet::Post() {
    if (state_ != TDataSetState::dsInsert && state_ != TDataSetState::dsEdit)
        Fail("Dataset not in edit or insert mode");
    // Checked before DoPost, so a row missing a required value is not stored and the set stays in
    // edit or insert.
    for (const auto& f : fields_)
        if (f->Required() && ::IsNull(buffer_[f->Index()]))
            throw EDatabaseError(QString("Field '%1' must have a value").arg(f->FieldName()));
    bool inserting = state_ == TDataSetState::dsInsert;
    int pos = DoPost(buffer_, assigned_, inserting);
    state_ = TDataSetState::dsBrowse;
    buffer_.clear();
    // An insert changes the row count, so listeners hear of the whole set before the record move.
    if (inserting) NotifyDataSetChanged();
    SetCurrent(pos);
}

bool TDataSet::Modified() const {
    if (state_ != TDataSetState::dsInsert && state_ != TDataSetState::dsEdit) return false;
    // True once any field was set since Edit or Insert, even to the value it already had.
    return std::find(assigned_.begin(), assigned_.end(), 1) != assigned_.end();
}

void TDataSet::Cancel() {
    if (state_ != TDataSetState::dsInsert && state_ != TDataSetState::dsEdit) return;
    bool inserting = state_ == TDataSetState::dsInsert;
    state_ = TDataSetState::dsBrowse;
    buffer_.clear();
    DoCancel(inserting);
}

const TValue& TDataSet::FieldValue(int index) const {
    // In edit or insert, reads see the buffer, not the stored row.
    if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsEdit) return buffer_[index];
    if (current_ < 0 || current_ >= RecordCount()) return kNull;
    return rows_[current_][index];
}

void TDataSet::SetFieldValue(int index, TValue v) {
    if (state_ != TDataSetState::dsInsert && state_ != TDataSetState::dsEdit)
        Fail("Dataset not in edit or insert mode");
    buffer_[index] = std::move(v);
    // Marked as assigned whatever the value; DoPost gets these marks.
    assigned_[index] = 1;
}

void TDataSet::AddListener(TDataSetListener* l) {
    listeners_.push_back(l);
}
void TDataSet::RemoveListener(TDataSetListener* l) {
    // Removes every registration of this listener.
    std::erase(listeners_, l);
}

void TDataSet::NotifyDataSetChanged() {
    for (auto* l : listeners_)
        l->DataSetChanged();
}

void TDataSet::NotifyRecordChanged() {
    for (auto* l : listeners_)
        l->RecordChanged();
}
