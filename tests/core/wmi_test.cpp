// The WMI module: what WMI's VARIANTs become, how an enumeration ends (to its end, on a
// failure, on a time-out), and the platform's own service.
#include <gtest/gtest.h>

#include <windows.h>
#include <wbemidl.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/com.h"
#include "core/text.h"
#include "core/wmi.h"

namespace {

using namespace orvane::core;

// Gives an absent text a visible form, so that it differs from an empty one: a null VARIANT
// compares as "(none)", an empty BSTR as "".
std::string Utf8(const std::optional<std::wstring>& text) {
    return text ? WideToUtf8(*text) : "(none)";
}

// A VARIANT filled by `fill`; what it holds is freed with it.
UniqueVariant Make(const std::function<void(VARIANT&)>& fill) {
    UniqueVariant value;
    fill(*value.put());
    return value;
}

UniqueVariant Text(const wchar_t* text) {
    // release() gives up the BSTR to the VARIANT, which from then on is its one owner.
    return Make([&](VARIANT& v) {
        v.vt = VT_BSTR;
        v.bstrVal = NewBstr(text).release();
    });
}

// A one-dimension array of `count` elements of that type.
UniqueVariant Array(VARTYPE type, ULONG count) {
    // A count of 0 still makes a real array, with no elements. In an array of VT_BSTR the new
    // elements are null strings, which is enough for a test of the size.
    return Make([&](VARIANT& v) {
        v.vt = VT_ARRAY | type;
        v.parray = ::SafeArrayCreateVector(type, 0, count);
    });
}

TEST(WmiVariants, EachTypeConvertsInOnePlace) {
    // Each row states what all four readers must give for one VARIANT, so a type that one reader
    // refuses is checked as well as a type it accepts.
    const struct {
        const char* label;
        UniqueVariant value;
        const char* text; // "(none)" when there is none
        // None whenever the value is not exactly an int64: "12a", " 12", the double 1.5, and
        // 18446744073709551615, which is above the int64 maximum of 9223372036854775807. A boolean
        // does count as a number, 1 or 0.
        std::optional<int64_t> integer;
        // Filled in the two VT_BOOL rows alone: numbers and texts must not pass for booleans.
        std::optional<bool> boolean;
        // 0 stands both for a value that is no array and for an array without elements, so a size
        // of 0 does not tell the two apart.
        size_t arraySize;
    } cases[] = {
        {"empty", Make([](VARIANT&) {}), "(none)", std::nullopt, std::nullopt, 0},
        {"null", Make([](VARIANT& v) { v.vt = VT_NULL; }), "(none)", std::nullopt, std::nullopt, 0},
        {"text", Text(L"Périphérique PCI"), "Périphérique PCI", std::nullopt, std::nullopt, 0},
        {"empty text", Text(L""), "", std::nullopt, std::nullopt, 0},
        {"64-bit number as text", Text(L"1234567890123"), "1234567890123", 1234567890123, std::nullopt, 0},
        {"negative text", Text(L"-5"), "-5", -5, std::nullopt, 0},
        {"text with a letter", Text(L"12a"), "12a", std::nullopt, std::nullopt, 0},
        {"text with a blank", Text(L" 12"), " 12", std::nullopt, std::nullopt, 0},
        {"true", Make([](VARIANT& v) { v.vt = VT_BOOL, v.boolVal = VARIANT_TRUE; }), "True", 1, true, 0},
        {"false", Make([](VARIANT& v) { v.vt = VT_BOOL, v.boolVal = VARIANT_FALSE; }), "False", 0, false, 0},
        {"int32", Make([](VARIANT& v) { v.vt = VT_I4, v.lVal = -7; }), "-7", -7, std::nullopt, 0},
        {"uint32", Make([](VARIANT& v) { v.vt = VT_UI4, v.ulVal = 4000000000u; }), "4000000000", 4000000000,
         std::nullopt, 0},
        {"uint8", Make([](VARIANT& v) { v.vt = VT_UI1, v.bVal = 200; }), "200", 200, std::nullopt, 0},
        {"int16", Make([](VARIANT& v) { v.vt = VT_I2, v.iVal = -3; }), "-3", -3, std::nullopt, 0},
        {"int64", Make([](VARIANT& v) { v.vt = VT_I8, v.llVal = -9000000000; }), "-9000000000", -9000000000,
         std::nullopt, 0},
        {"uint64 beyond int64", Make([](VARIANT& v) { v.vt = VT_UI8, v.ullVal = 18446744073709551615ull; }),
         "18446744073709551615", std::nullopt, std::nullopt, 0},
        {"double", Make([](VARIANT& v) { v.vt = VT_R8, v.dblVal = 1.5; }), "1.5", std::nullopt, std::nullopt,
         0},
        {"array of texts", Array(VT_BSTR, 2), "(none)", std::nullopt, std::nullopt, 2},
        {"empty array", Array(VT_I4, 0), "(none)", std::nullopt, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8(VariantText(c.value.get())), c.text) << c.label;
        EXPECT_EQ(VariantInteger(c.value.get()), c.integer) << c.label;
        EXPECT_EQ(VariantBool(c.value.get()), c.boolean) << c.label;
        EXPECT_EQ(VariantArraySize(c.value.get()), c.arraySize) << c.label;
    }
}

// WMI gives 64-bit values as text: the one parser of such text, behind WmiInteger.
TEST(WmiVariants, DecimalTextReadsBackAsItsInteger) {
    // The last row has twenty digits, too many for an int64: it must give nothing, not a clamped
    // or wrapped number. A lone "-" has no digits and gives nothing either.
    const struct {
        std::wstring text;
        std::optional<int64_t> integer;
    } cases[] = {
        {L"512105984000", 512105984000},
        {L"-7", -7},
        {L"0", 0},
        {L"", std::nullopt},
        {L"-", std::nullopt},
        {L"12a", std::nullopt},
        {L"1.5", std::nullopt},
        {L"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        UniqueVariant value;
        VARIANT* v = value.put();
        // The string is in place before the type says VT_BSTR, so the VARIANT is not marked as
        // text while its pointer is unset.
        v->bstrVal = NewBstr(c.text).release();
        v->vt = VT_BSTR;
        EXPECT_EQ(VariantInteger(value.get()), c.integer) << WideToUtf8(c.text);
    }
}

// An enumerator that answers Next from a script: each step an HRESULT and whether it hands
// over an object (a real one of the platform's, shared).
class ScriptedRows final : public IEnumWbemClassObject {
public:
    struct Step {
        HRESULT result;
        bool object;
    };
    // The object is borrowed: no reference is taken for the script itself, so the caller must keep
    // the object alive as long as these rows are read.
    ScriptedRows(std::vector<Step> steps, IWbemClassObject* object)
        : steps_(std::move(steps)), object_(object) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        // The comma expression clears the output before the error is returned, as COM asks of a
        // refused interface.
        if (id != IID_IUnknown && id != IID_IEnumWbemClassObject) return *out = nullptr, E_NOINTERFACE;
        AddRef();
        *out = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // Only counts and never deletes, because the tests create the enumerator on the stack. The
    // count starts at 1 for that owner, so balanced AddRef and Release calls do not bring it to
    // zero.
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }
    HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
    // Plays one step per call and hands over at most one object, whatever number was asked for.
    HRESULT STDMETHODCALLTYPE Next(long timeout, ULONG, IWbemClassObject** objects,
                                   ULONG* returned) override {
        // Noted before the script is looked at, so the call that ends the enumeration is in the
        // list too.
        timeouts.push_back(timeout);
        *returned = 0;
        // A reader that goes on after the last step gets the normal end of an enumeration, not an
        // endless wait.
        if (next_ >= steps_.size()) return WBEM_S_FALSE;
        const Step step = steps_[next_++];
        if (step.object) {
            // The reference handed out belongs to the caller, who releases it; without this AddRef
            // that release would take away the fixture's own reference.
            object_->AddRef();
            *objects = object_;
            *returned = 1;
        }
        // Result and object are independent, so a script can pair any code with or without a row.
        return step.result;
    }
    HRESULT STDMETHODCALLTYPE NextAsync(ULONG, IWbemObjectSink*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumWbemClassObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Skip(long, ULONG) override { return E_NOTIMPL; }

    std::vector<long> timeouts;

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
    IWbemClassObject* object_;
    std::atomic<ULONG> references_{1};
};

// Supplies one real WMI object for the scripts to hand out, so that only the enumeration around it
// is simulated.
class WmiRows : public ::testing::Test {
protected:
    void SetUp() override {
        connection_.emplace(L"ROOT\\CIMV2");
        objects_ = connection_->Query(L"SELECT Caption FROM Win32_OperatingSystem");
        // A fatal failure in SetUp keeps the test body from running, so object() does not call
        // front() on an empty list.
        ASSERT_EQ(objects_.size(), 1u);
    }
    // Borrowed from objects_, hence valid until the fixture is destroyed.
    IWbemClassObject* object() const { return objects_.front().get(); }

private:
    // Members are destroyed in reverse order: the objects are released before the connection they
    // came from.
    std::optional<WmiConnection> connection_;
    std::vector<WmiObject> objects_;
};

TEST_F(WmiRows, AnEnumerationIsReadToItsEndWithTheTimeLimitOnEachStep) {
    ScriptedRows rows({{S_OK, true}, {S_OK, true}, {WBEM_S_FALSE, false}}, object());
    const std::vector<WmiObject> read = ReadWmiObjects(&rows, std::chrono::milliseconds(2500), L"requête");
    ASSERT_EQ(read.size(), 2u);
    // The script hands out the same pointer each time, so identity shows that the rows are passed
    // on as they came.
    EXPECT_EQ(read[1].get(), object());
    // Two rows and the end make three calls, and each gets the whole 2500 ms: the limit is per
    // step, not a budget for the whole enumeration.
    EXPECT_EQ(rows.timeouts, (std::vector<long>{2500, 2500, 2500}));
}

// A time-out is no answer: an empty list would read as "no such device" (no TPM, no battery).
TEST_F(WmiRows, ATimeOutIsUnavailableNeverAnEmptyAnswer) {
    // The second script times out after one good row: a partial list must be refused just like an
    // empty one.
    for (const auto& steps : {std::vector<ScriptedRows::Step>{{WBEM_S_TIMEDOUT, false}},
                              std::vector<ScriptedRows::Step>{{S_OK, true}, {WBEM_S_TIMEDOUT, false}}}) {
        ScriptedRows rows(steps, object());
        try {
            ReadWmiObjects(&rows, std::chrono::milliseconds(10), L"SELECT * FROM Win32_Tpm");
            ADD_FAILURE() << "no exception after " << steps.size() << " steps";
        } catch (const WmiUnavailable& error) {
            // WBEM_S_TIMEDOUT is a success code, which a plain FAILED() test lets through; the
            // exception must carry the error code WBEM_E_TIMED_OUT in its place.
            EXPECT_EQ(error.code(), static_cast<HRESULT>(WBEM_E_TIMED_OUT));
            EXPECT_EQ(WideToUtf8(error.message()), "WMI : pas de réponse (SELECT * FROM Win32_Tpm)");
        }
    }
}

TEST_F(WmiRows, AFailedStepIsAnErrorWithItsCode) {
    // The row read before the failure must not come back as a short but valid-looking answer.
    ScriptedRows rows({{S_OK, true}, {static_cast<HRESULT>(WBEM_E_PROVIDER_FAILURE), false}}, object());
    try {
        ReadWmiObjects(&rows, std::chrono::milliseconds(10), L"requête");
        ADD_FAILURE() << "no exception";
    } catch (const WmiUnavailable&) {
        // Handlers are tried in order, and this one stands before the WmiError one so that a
        // time-out error is recognised as such.
        ADD_FAILURE() << "a failure is not a time-out";
    } catch (const WmiError& error) {
        EXPECT_EQ(error.code(), static_cast<HRESULT>(WBEM_E_PROVIDER_FAILURE));
        EXPECT_EQ(WideToUtf8(error.message()), "WMI : lecture de requête (0x80041004)");
    }
}

TEST(Wmi, ThePlatformsServiceAnswersAndFailsWithItsCodes) {
    // From here the machine's own WMI service answers, so only what holds on any Windows is
    // checked: the caption is not empty, but its text is not compared.
    EXPECT_FALSE(WmiTextProperty(L"Win32_OperatingSystem", L"Caption").empty());
    EXPECT_THROW(WmiTextProperty(L"Win32_PasDeClasse", L"Caption"), Error);

    WmiConnection connection(L"ROOT\\CIMV2");
    const std::vector<WmiObject> systems = connection.Query(L"SELECT * FROM Win32_ComputerSystem");
    ASSERT_EQ(systems.size(), 1u);
    EXPECT_TRUE(WmiText(systems[0].get(), L"Name").has_value());
    // TotalPhysicalMemory is a 64-bit property, which WMI delivers as text, so this passes through
    // the decimal parser; value_or(0) turns a missing number into a failure.
    EXPECT_TRUE(WmiInteger(systems[0].get(), L"TotalPhysicalMemory").value_or(0) > 0);
    try {
        // A property the class does not have is an error with a code, unlike a property without a
        // value, which reads as none.
        WmiText(systems[0].get(), L"PasDePropriete");
        ADD_FAILURE() << "a missing property read";
    } catch (const WmiError& error) {
        EXPECT_EQ(error.code(), static_cast<HRESULT>(WBEM_E_NOT_FOUND));
        EXPECT_EQ(WideToUtf8(error.message()), "WMI : propriété PasDePropriete (0x80041002)");
    }
    try {
        // The constructor itself connects, so a wrong namespace is reported here and not at the
        // first query.
        WmiConnection nowhere(L"ROOT\\PasDeNamespace");
        ADD_FAILURE() << "an unknown namespace connected";
    } catch (const WmiError& error) {
        EXPECT_EQ(error.code(), static_cast<HRESULT>(WBEM_E_INVALID_NAMESPACE));
    }

    // Size is in the query but not checked, as it is null for a drive without a medium; DeviceID
    // is present for every drive.
    for (const WmiObject& disk : connection.Query(L"SELECT DeviceID, Size FROM Win32_LogicalDisk"))
        EXPECT_TRUE(WmiText(disk.get(), L"DeviceID").has_value());
}

} // namespace
