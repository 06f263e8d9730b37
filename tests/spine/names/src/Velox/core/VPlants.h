// The declarations scripts/check-names meets, each kind once. A line whose
// comment ends in "flagged" is one it must report; it must report no other.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#define VELOX_DECLARE(name) void name()
#define VELOX_DEPRECATED(why) [[deprecated(why)]]
#define VELOX_TWO_LINES(name)                                                                      \
    int name##Value();                                                                             \
    int name##Other()

struct D3DXMATRIX;
using Status = int;

// Members, friends and types are not free functions: void CommentedOut();
/* void BlockCommented(); */
class CVThing {
public:
    void member_function();
    static int PascalStatic(int kind);
    friend void FriendName(CVThing& thing);
    std::string text() const { return "void InString(); }"; }
};
enum class EVKind { First, Second };
struct CVPair {
    int a = 0, b = 0;
} g_pair;

inline const char* kText = "void InString();";
inline const std::string kName("void NameInString()");
inline int g_number(3);
inline void (*g_pointer)(int) = nullptr;
inline const auto kLambda = [](int x) { return x; };
VELOX_DECLARE(MacroMade);
VELOX_TWO_LINES(Macro);
bool operator==(const CVPair& a, const CVPair& b);
template <class T> struct CVBox {
    T value;
    explicit CVBox(T v) : value(v) {}
};
template <class T> CVBox(T) -> CVBox<T>;

// Named by the rule, and the exceptions.
void VGood();
inline int VDefined() {
    return 1;
}
template <class T, int N = sizeof(T)> T VTemplated(T value);
[[nodiscard]] bool VAttributed(std::string_view text, CVPair pair = {});
std::function<void(int)> VReturnsFunction();
Status VAfterAttribute(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool Succeeded(Status status);
const std::string& Text(std::string_view key);

// Not named by the rule.
void plantedLower();                                 // flagged
int Planted_Underscore(int kind);                    // flagged
void VlowerAfterTheV();                              // flagged
std::function<void(int)> PlantedAfterTemplateArgs(); // flagged
inline void PlantedDefinition() {}                   // flagged
void PlantedAfterADefinition();                      // flagged
template <class T> T PlantedTemplate(T value);       // flagged
bool PlantedBracedDefault(CVPair pair = {1, 2});     // flagged
decltype(auto) PlantedDecltype();                    // flagged
[[nodiscard]] Status PlantedAttributed();            // flagged
static int PlantedStatic() {                         // flagged
    return 0;
}
void PlantedAfterStatic(); // flagged
extern "C" {
void PlantedInExternC(); // flagged
}
namespace velox {
int PlantedInNamespace(); // flagged
} // namespace velox
VELOX_DEPRECATED("old") void PlantedAfterAMacro();     // flagged
int RGB(int r, int g, int b);                          // flagged
D3DXMATRIX* D3DXOutsideTheMathHeader(D3DXMATRIX* out); // flagged
void PlantedAtTheEnd();                                // flagged
