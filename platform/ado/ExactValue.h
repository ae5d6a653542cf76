#pragma once

#include "platform/Variant.h"

#include <QString>
#include <QStringView>

namespace ado {

// What a column of a given SQL Server type stores for a value, worked out on the client for
// the values that need no engine to tell: the text of the stored value, exactly what the
// engine's conversion of that type (ValueConversion) would store. Anything else - a text in
// a number column, a value beyond the type's range, a kind the type does not take as it is -
// is left to the engine, which converts it or refuses it with SQL Server's error.
class ExactValue {
public:
    // The doubles a real (a 4-byte float) holds: below this, once rounded to its precision.
    static constexpr double kRealLimit = 0x1.ffffffp+127;
    enum class Form : unsigned char {
        None, // a type the client does not convert
        Text, // char, varchar, nchar, nvarchar (width), text, ntext
        Whole,
        Bit,
        Float,
        Real,
        Decimal,
        Money,
        DateTime,
        SmallDateTime,
        Date,
        DateTime2,
    };

    // The stored value of one Convert(): a view of the text given (Text), or characters.
    struct Stored {
        QStringView text; // Form::Text
        char chars[48];   // any other form, `length` of them
        int length = 0;
    };

    // From the declared type ("MONEY", "VARCHAR(25)", "DECIMAL(18,4)"); Form::None for others.
    static ExactValue of(const QString &declared);

    Form form() const { return m_form; }
    // The stored value of `value` (not Null nor Empty) in `out`: text as it goes in, numbers
    // with a point and without exponent, dates "yyyy-mm-dd hh:mm:ss[.fff]" ("yyyy-mm-dd" for
    // a date). False when only the engine can tell.
    bool convert(const platform::Variant &value, Stored &out) const;

private:
    bool text(const platform::Variant &value, Stored &out) const;
    bool whole(const platform::Variant &value, Stored &out) const;
    bool floating(const platform::Variant &value, Stored &out) const;
    bool decimal(const platform::Variant &value, Stored &out) const;
    bool date(const platform::Variant &value, Stored &out) const;

    Form m_form = Form::None;
    int m_width = 0; // text: characters (0: no limit)
    int m_precision = 18, m_scale = 0;
    long long m_lowest = 0, m_highest = 0; // whole numbers
};

} // namespace ado
