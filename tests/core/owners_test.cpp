// The owners written by hand (COM references, VARIANTs, window DCs, a thread's COM
// initialisation): what they hold is handed over by a move and given back exactly once.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <objidl.h>

#include <thread>
#include <utility>

#include "core/com.h"
#include "core/unique_handle.h"

namespace {

using namespace orvane::core;

// A COM object on the stack that counts its references and never deletes itself. It offers
// IUnknown and IPersist, nothing else.
class CountedObject final : public IPersist {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid != IID_IUnknown && iid != IID_IPersist) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<IPersist*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
        *id = CLSID_NULL;
        return S_OK;
    }

    // The caller's reference, which the owner under test takes over.
    long references = 1;
};

TEST(ComPtr, MovesHandOverTheReferenceAndEachIsReleasedOnce) {
    CountedObject object;
    {
        ComPtr<IPersist> first(&object);
        ComPtr<IPersist> second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(second.get(), &object);
        EXPECT_EQ(object.references, 1);

        ComPtr<IUnknown> unknown = second.as<IUnknown>();
        EXPECT_TRUE(unknown);
        EXPECT_EQ(object.references, 2) << "as<>() holds a reference of its own";
        EXPECT_FALSE(second.as<IStream>()) << "an interface the object lacks gives an empty pointer";
        EXPECT_EQ(object.references, 2);

        ComPtr<IPersist> third;
        third = std::move(second);
        EXPECT_FALSE(second);
        EXPECT_EQ(object.references, 2);

        // An out parameter given to a filled pointer releases what it held first.
        EXPECT_EQ(unknown.get()->QueryInterface(IID_IPersist, third.putVoid()), S_OK);
        EXPECT_EQ(object.references, 2);
    }
    EXPECT_EQ(object.references, 0);
}

TEST(UniqueVariant, WhatItHoldsIsClearedOnceWhereverItMoved) {
    CountedObject object;
    {
        UniqueVariant first;
        const auto fill = [&object](VARIANT* out) {
            out->vt = VT_UNKNOWN;
            out->punkVal = &object;
            object.AddRef();
        };
        object.references = 0;
        fill(first.put());
        fill(first.put());
        EXPECT_EQ(object.references, 1) << "put() clears what the VARIANT held before";

        UniqueVariant second(std::move(first));
        EXPECT_EQ(first.get().vt, VT_EMPTY);
        UniqueVariant third;
        third = std::move(second);
        EXPECT_EQ(second.get().vt, VT_EMPTY);
        EXPECT_EQ(third.get().punkVal, &object);
        EXPECT_EQ(object.references, 1);
    }
    EXPECT_EQ(object.references, 0);
}

TEST(UniqueBstr, HoldsTheWholeTextEmbeddedNullsIncluded) {
    const std::wstring_view text(L"a\0b", 3);
    const UniqueBstr bstr = NewBstr(text);
    ASSERT_TRUE(bstr);
    EXPECT_EQ(std::wstring_view(bstr.get(), ::SysStringLen(bstr.get())), text);
    EXPECT_TRUE(NewBstr(L"")) << "an empty text is an empty BSTR, not a null one";
}

TEST(UniqueWindowDC, MoveLeavesTheSourceWithNothingToRelease) {
    UniqueWindowDC first = UniqueWindowDC::Get(nullptr);
    ASSERT_TRUE(first);
    const HDC dc = first.get();
    UniqueWindowDC second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), dc);
    UniqueWindowDC third;
    third = std::move(second);
    EXPECT_FALSE(second);
    EXPECT_EQ(third.get(), dc);
    EXPECT_TRUE(third.reset()) << "the DC goes back to the window it came from";
    EXPECT_FALSE(third);
}

// Whether the calling thread has joined an apartment itself (an implicit share of the
// process's multithreaded apartment does not count).
bool JoinedApartment() {
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    return SUCCEEDED(::CoGetApartmentType(&type, &qualifier)) && qualifier != APTTYPEQUALIFIER_IMPLICIT_MTA;
}

TEST(ComInitialization, UninitialisesOnlyWhatItInitialised) {
    struct Case {
        const char* name;
        bool before; // the thread joins an apartment first, by hand
        DWORD beforeModel;
        DWORD model;
        HRESULT expected;
    };
    const Case cases[] = {
        {"first on the thread", false, 0, COINIT_MULTITHREADED, S_OK},
        {"again in the same model", true, COINIT_MULTITHREADED, COINIT_MULTITHREADED, S_FALSE},
        {"in the other model", true, COINIT_APARTMENTTHREADED, COINIT_MULTITHREADED, RPC_E_CHANGED_MODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HRESULT result = E_FAIL;
        bool usable = false, joinedInside = false, joinedAfter = true;
        std::thread([&] {
            const bool joinedBefore = c.before && SUCCEEDED(::CoInitializeEx(nullptr, c.beforeModel));
            {
                const ComInitialization com(c.model);
                result = com.result();
                usable = com.usable();
                joinedInside = JoinedApartment();
            }
            joinedAfter = JoinedApartment();
            if (joinedBefore) ::CoUninitialize();
        }).join();
        EXPECT_EQ(result, c.expected);
        EXPECT_TRUE(usable);
        EXPECT_TRUE(joinedInside);
        EXPECT_EQ(joinedAfter, c.before) << "the thread's COM must end with whoever started it";
    }
}

// CNG objects: a hash made by one owner and destroyed once by whichever owner holds it last.
TEST(CngOwners, EachObjectIsDestroyedOnceWhereverItMoved) {
    UniqueAlgorithmProvider provider;
    ASSERT_TRUE(
        BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(provider.put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0)));
    UniqueHashObject hash;
    ASSERT_TRUE(BCRYPT_SUCCESS(::BCryptCreateHash(provider.get(), hash.put(), nullptr, 0, nullptr, 0, 0)));
    UniqueHashObject moved(std::move(hash));
    EXPECT_FALSE(hash);
    ASSERT_TRUE(moved);
    UCHAR digest[32];
    EXPECT_TRUE(BCRYPT_SUCCESS(::BCryptFinishHash(moved.get(), digest, sizeof digest, 0)));
    EXPECT_TRUE(moved.reset()); // destroyed here, and only here
    EXPECT_FALSE(moved);

    UniqueAlgorithmProvider aes;
    ASSERT_TRUE(BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(aes.put(), BCRYPT_AES_ALGORITHM, nullptr, 0)));
    UCHAR secret[32] = {1, 2, 3};
    UniqueKeyObject key;
    ASSERT_TRUE(BCRYPT_SUCCESS(
        ::BCryptGenerateSymmetricKey(aes.get(), key.put(), nullptr, 0, secret, sizeof secret, 0)));
    EXPECT_TRUE(key.reset());
    EXPECT_TRUE(aes.reset());
    EXPECT_TRUE(provider.reset());
}

} // namespace
