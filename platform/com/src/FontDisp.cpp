/*
 * Translates between QFont and the dispatch font object that controls exchange. FontObject keeps a
 * private QFont and maps each property id to a getter or setter on it, so changes made through it
 * do not reach the font it was made from. fontFromDispatch goes the other way, asking any dispatch
 * object for its properties one at a time and building a new QFont from the answers.
 */
#include <platform/com/FontDisp.h>

#include <algorithm>

namespace platform::com {

namespace {
class FontObject final : public ComObject<IFontDisp> {
public:
    FontObject(const QFont& f, int charset) : m_font(f), m_charset(charset) {}

    HRESULT Invoke(DISPID dispid, std::uint16_t flags, DispParams& p, Variant* result, ExcepInfo* excep,
                   unsigned* argErr) override
    {
        static const Bstr source = u"Font";
        return guardedCall(source, IFontDisp::iid, excep, argErr, [&]() -> HRESULT {
            const bool get = flags & DISPATCH_PROPERTYGET;
            const bool put = flags & DISPATCH_PROPERTYPUT;
            // A call flagged only as a method is refused, since this object has nothing but
            // properties.
            if (!get && !put) return DISP_E_MEMBERNOTFOUND;
            if (put) expectArgs(p, 1);
            Variant v;
            switch (dispid) {
            case DISPID_FONT_NAME:
                if (put) m_font.setFamily(QString::fromStdU16String(argBstr(p, 0)));
                else v = Variant::bstr(m_font.family().toStdU16String());
                break;
            case DISPID_FONT_SIZE:
                if (put) m_font.setPointSizeF(argDouble(p, 0));
                else v = Variant::r8(m_font.pointSizeF());
                break;
            case DISPID_FONT_BOLD:
                // Bold and weight share one setting in QFont: putting bold after a weight of 900
                // leaves 700, and clearing it leaves 400.
                if (put) m_font.setBold(argBool(p, 0));
                else v = Variant::boolean(m_font.bold());
                break;
            case DISPID_FONT_ITALIC:
                if (put) m_font.setItalic(argBool(p, 0));
                else v = Variant::boolean(m_font.italic());
                break;
            case DISPID_FONT_UNDER:
                if (put) m_font.setUnderline(argBool(p, 0));
                else v = Variant::boolean(m_font.underline());
                break;
            case DISPID_FONT_STRIKE:
                if (put) m_font.setStrikeOut(argBool(p, 0));
                else v = Variant::boolean(m_font.strikeOut());
                break;
            case DISPID_FONT_WEIGHT:
                // Clamped to the range QFont accepts, so 0 becomes 1 and 1200 becomes 1000.
                if (put) m_font.setWeight(QFont::Weight(std::clamp(argInt(p, 0), 1, 1000)));
                else v = Variant::i2(std::int16_t(m_font.weight()));
                break;
            case DISPID_FONT_CHARSET:
                // QFont has no place for a charset, so it is kept beside the font and has no
                // effect on it.
                if (put) m_charset = argShort(p, 0);
                else v = Variant::i2(std::int16_t(m_charset));
                break;
            default:
                return DISP_E_MEMBERNOTFOUND;
            }
            if (get && result) *result = std::move(v);
            return S_OK;
        });
    }

private:
    QFont m_font;
    int m_charset;
};

// Turns a failed read into an exception, so fontFromDispatch returns a font built from all its
// answers or none at all.
Variant read(IDispatch* font, DISPID id)
{
    Variant v;
    const HRESULT r = getProperty(font, id, v);
    if (failed(r)) throw ComError(r, "The font object does not answer");
    return v;
}
} // namespace

ComPtr<IFontDisp> makeFontDisp(const QFont& font, int charset)
{
    return ComPtr<IFontDisp>::adopt(new FontObject(font, charset));
}

// Weight is not asked for, only bold: a font of weight 600 answers bold as true and comes back as
// 700.
QFont fontFromDispatch(IDispatch* font)
{
    if (!font) throw ComError(E_POINTER, "No font object");
    QFont f;
    // A one-argument list reused for each answer, so that the arg readers do the conversion; a
    // size answered as I4 12 becomes 12.0.
    DispParams one;
    one.args.push_back(read(font, DISPID_FONT_NAME));
    f.setFamily(QString::fromStdU16String(argBstr(one, 0)));
    one.args[0] = read(font, DISPID_FONT_SIZE);
    const double size = argDouble(one, 0);
    // QFont reports a point size of -1 when its size was set in pixels; the default size is kept
    // then.
    if (size > 0) f.setPointSizeF(size);
    one.args[0] = read(font, DISPID_FONT_BOLD);
    f.setBold(argBool(one, 0));
    one.args[0] = read(font, DISPID_FONT_ITALIC);
    f.setItalic(argBool(one, 0));
    one.args[0] = read(font, DISPID_FONT_UNDER);
    f.setUnderline(argBool(one, 0));
    one.args[0] = read(font, DISPID_FONT_STRIKE);
    f.setStrikeOut(argBool(one, 0));
    return f;
}

} // namespace platform::com
