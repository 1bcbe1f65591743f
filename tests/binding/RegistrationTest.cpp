/*
 * Registers a handful of small C++ classes, functions and an enumeration with a Lua state and
 * checks what scripts can do with them. A table of one-line scripts covers construction,
 * properties, inheritance, overload choice and the exact wording of errors. The tests after it
 * follow single objects over time: how a destroyed object looks to a script, whether pushing the
 * same object twice gives the same userdata, and when Lua lets go of it. Destruction is a flag on
 * the object that the registered liveness check reads, so a destroyed object is still valid
 * memory.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ScriptHarness.h"

namespace Vorn::Script::Binding {
namespace {

using Testing::Eval;

// The base of the hierarchy. It is polymorphic, so an object handed over as a Shape can still be
// recognized by its dynamic type.
class Shape {
public:
    explicit Shape(std::string name = "shape") : _name(std::move(name)) {}
    virtual ~Shape() = default;
    virtual double Area() const { return 0; }
    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    // Marks the object as gone for scripts without freeing it; the AliveWhen check reads it, also
    // for derived classes.
    bool destroyed = false;
    // No constructor counts here; the value changes through the static property alone.
    static int created;

private:
    std::string _name;
};
int Shape::created = 0;

class Square : public Shape {
public:
    explicit Square(double side) : Shape("square"), side(side) {}
    double Area() const override { return side * side; }
    double Scale(double by) { return side *= by; }
    double side;
};

// Left out of the registration on purpose: a push has to fall back to Square, its nearest
// registered base.
class Unregistered : public Square {
public:
    Unregistered() : Square(3) {}
};

// Classes with methods only: their methods are found without a property lookup.
class Counter {
public:
    virtual ~Counter() = default;
    int Bump(int by) { return n += by; }
    int n = 0;
    bool destroyed = false;
};

// Puts a field on top of a base that has methods alone, so that one object needs both the property
// lookup and the inherited methods.
class LimitedCounter : public Counter {
public:
    bool Full() const { return n >= limit; }
    int limit = 2;
};

// On is 2 and not 1, so pushing an entry's position in place of its value would show.
enum class Mode { Off = 0, On = 2 };

std::string Describe(int n) {
    return "int " + std::to_string(n);
}
std::string DescribeText(const std::string& s) {
    return "string " + s;
}
// A nil argument arrives as a null pointer, and so does a destroyed object, hence the check.
std::string DescribeShape(const std::shared_ptr<Shape>& s) {
    return "shape " + (s ? s->Name() : std::string("nil"));
}

struct Vec {
    float x = 0, y = 0;
    bool operator==(const Vec&) const = default;
};

class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Square and LimitedCounter declare no liveness check of their own and take the one of
        // their base. Square.Hidden returns an Unregistered object typed as a Shape, so its script
        // class has to come from the dynamic type. Load has one overload with a type name and one
        // without, and the table uses the pair to show how nil arguments affect the choice.
        state.Module("Geo")
            .Class<Shape>("Shape")
            .Constructor<std::string>()
            .Method("Area", &Shape::Area)
            .Property("Name", &Shape::Name, &Shape::SetName)
            .StaticProperty(
                "created", [] { return Shape::created; }, [](int n) { Shape::created = n; })
            .Constant("SIDES", 0)
            .AliveWhen([](const Shape& s) { return !s.destroyed; })
            .Equality()
            .End()
            .Class<Square>("Square")
            .Base<Shape>()
            .Constructor<double>()
            .Method("Scale", &Square::Scale)
            .Field("side", &Square::side)
            .StaticMethod("Unit", [] { return std::make_shared<Square>(1); })
            .StaticMethod(
                "Hidden",
                []() -> std::shared_ptr<Shape> { return std::make_shared<Unregistered>(); })
            .End()
            .Class<Vec>("Vec")
            .Factory([](float x, float y) {
                return Vec{x, y};
            })
            .Field("x", &Vec::x)
            .Field("y", &Vec::y)
            .Equality()
            .Metamethod("__add",
                        [](const Vec& a, const Vec& b) {
                            return Vec{a.x + b.x, a.y + b.y};
                        })
            .ToString([](const Vec& v) {
                return "(" + std::to_string(int(v.x)) + "," + std::to_string(int(v.y)) + ")";
            })
            .End()
            .Function("Describe", &Describe, &DescribeText, &DescribeShape)
            .Function("Twice", [](Mode m) { return m == Mode::On ? 2 : 0; })
            .Function(
                "Load",
                [](const std::string& path, const LuaFunction&) { return path + " without type"; },
                [](const std::string& path, const std::string& type, const LuaFunction&) {
                    return path + " " + type;
                })
            .Class<Counter>("Counter")
            .Constructor<>()
            .Method("Bump", &Counter::Bump)
            .AliveWhen([](const Counter& c) { return !c.destroyed; })
            .End()
            .Class<LimitedCounter>("LimitedCounter")
            .Base<Counter>()
            .Constructor<>()
            .Method("Full", &LimitedCounter::Full)
            .Field("limit", &LimitedCounter::limit)
            .End()
            .Enum<Mode>("Mode", {{"Off", Mode::Off}, {"On", Mode::On}});
    }

    LuaState state;
};

// A row whose expected text starts with "error: " is one where the script must fail with exactly
// that message.
struct Case {
    const char* name;
    const char* code;
    const char* expected;
};

// When no overload fits the arguments as given, nils may be passed over: Load('p', nil, print)
// runs the version without a type. With ('p', nil, nil, 1) nothing fits either way, and the error
// lists all four arguments. The number 2^40 does not fit an int, so Describe refuses it and does
// not truncate. In q:Scale('a') the object is not counted, so 'a' is argument #1. Assigning one
// Vec variable to another shares the userdata, so writing b.x shows through a.x.
const Case CASES[] = {
    {"constructor and method", "return Geo.Square.New(3):Area()", "9"},
    {"call syntax constructs", "return Geo.Square(2):Area()", "4"},
    {"read property", "return Geo.Shape('x').Name", "x"},
    {"write property", "local s = Geo.Shape('x'); s.Name = 'y'; return s.Name", "y"},
    {"field of derived", "local q = Geo.Square(2); q.side = 5; return q:Area()", "25"},
    {"inherited property", "return Geo.Square(2).Name", "square"},
    {"derived passes as base", "return Geo.Describe(Geo.Square(1))", "shape square"},
    {"overload by number", "return Geo.Describe(4)", "int 4"},
    {"overload by string", "return Geo.Describe('a')", "string a"},
    {"overload by nil goes to object", "return Geo.Describe(nil)", "shape nil"},
    {"no overload", "local r = Geo.Describe(true)",
     "error: test:1: no overload of 'Describe' takes (boolean)"},
    {"nil for an optional parameter means none", "return Geo.Load('p', nil, print)",
     "p without type"},
    {"a given optional parameter still counts", "return Geo.Load('p', 'T', print)", "p T"},
    {"trailing nils are no arguments", "return Geo.Load('p', print, nil, nil)", "p without type"},
    {"nils that fit no overload", "local r = Geo.Load('p', nil, nil, 1)",
     "error: test:1: no overload of 'Load' takes (string, nil, nil, number)"},
    {"static method", "return Geo.Square.Unit():Area()", "1"},
    {"static property", "Geo.Shape.created = 7; return Geo.Shape.created", "7"},
    {"constant is read-only", "Geo.Shape.SIDES = 3",
     "error: test:1: property 'SIDES' of 'Geo.Shape' is read-only"},
    {"constant", "return Geo.Shape.SIDES", "0"},
    {"read-only property", "local q = Geo.Square(1); q.Area = 1",
     "error: test:1: 'Geo.Square' has no field or property 'Area'"},
    {"bad argument", "local r = Geo.Square('x')",
     "error: test:1: bad argument #1 to 'Square' (number expected, got string)"},
    {"bad self", "local q = Geo.Square(1); local r = q.Scale(3, 2)",
     "error: test:1: calling 'Scale' on bad self (Geo.Square expected, got number)"},
    {"method argument numbering", "local q = Geo.Square(1); local r = q:Scale('a')",
     "error: test:1: bad argument #1 to 'Scale' (number expected, got string)"},
    {"base where derived expected", "local q = Geo.Square(1); local r = q.Scale(Geo.Shape('s'), 2)",
     "error: test:1: calling 'Scale' on bad self (Geo.Square expected, got Geo.Shape)"},
    {"unknown member reads nil", "return Geo.Square(1).nothing", "nil"},
    {"same object same userdata",
     "local q = Geo.Square.Unit(); local t = {[q] = 1}; return rawequal(q, q)", "true"},
    {"value type copies", "local a = Geo.Vec(1, 2); local b = a; b.x = 5; return a.x", "5"},
    {"value equality", "return Geo.Vec(1, 2) == Geo.Vec(1, 2)", "true"},
    {"value metamethod", "return tostring(Geo.Vec(1, 2) + Geo.Vec(3, 4))", "(4,6)"},
    {"enum values", "return Geo.Mode.On", "2"},
    {"enum argument", "return Geo.Twice(Geo.Mode.On)", "2"},
    {"unregistered dynamic type reads as nearest registered class",
     "return Binding.TypeName(Geo.Square.Hidden())", "Geo.Square"},
    {"integer out of range picks no integer overload", "local r = Geo.Describe(2^40)",
     "error: test:1: no overload of 'Describe' takes (number)"},
    {"method of a class without properties", "local c = Geo.Counter(); c:Bump(2); return c:Bump(3)",
     "5"},
    {"unknown member of a class without properties reads nil", "return Geo.Counter().nothing",
     "nil"},
    {"write to a class without properties", "local c = Geo.Counter(); c.n = 1",
     "error: test:1: 'Geo.Counter' has no field or property 'n'"},
    {"bad self for a class without properties",
     "local c = Geo.Counter(); local r = c.Bump(Geo.Shape('s'), 1)",
     "error: test:1: calling 'Bump' on bad self (Geo.Counter expected, got Geo.Shape)"},
    {"property next to methods inherited from a class without them",
     "local c = Geo.LimitedCounter(); c.limit = 1; c:Bump(1); return c:Full()", "true"},
    {"tail call has no caller line", "return Geo.Square('x')",
     "error: bad argument #1 to 'Square' (number expected, got string)"},
};

TEST_F(RegistrationTest, ScriptsSeeTheRegisteredSurface) {
    // The rows share one state, so the stack is checked after each of them; a leftover value is
    // then reported for the row that caused it.
    for (const auto& c : CASES) {
        EXPECT_EQ(Eval(state, c.code), c.expected) << c.name;
        EXPECT_EQ(lua_gettop(state.L()), 0) << c.name;
    }
}

TEST_F(RegistrationTest, DestroyedObjectOfAClassWithoutPropertiesRefusesItsMethods) {
    auto counter = std::make_shared<Counter>();
    state.SetGlobal("held", counter);
    EXPECT_EQ(Eval(state, "return held:Bump(1)"), "1");
    counter->destroyed = true;
    EXPECT_EQ(Eval(state, "return Binding.IsNull(held)"), "true");
    EXPECT_EQ(Eval(state, "local n = held:Bump(1)"),
              "error: test:1: calling 'Bump' on bad self (the Geo.Counter has been destroyed but "
              "is still being accessed)");
    // Still 1 from the first call: the liveness check refuses the object before the native method
    // is entered.
    EXPECT_EQ(counter->n, 1);
}

TEST_F(RegistrationTest, DestroyedObjectReadsAsNull) {
    auto shape = std::make_shared<Shape>("held");
    state.SetGlobal("held", shape);
    EXPECT_EQ(Eval(state, "return Binding.IsNull(held)"), "false");
    shape->destroyed = true;
    EXPECT_EQ(Eval(state, "return Binding.IsNull(held)"), "true");
    // Using a destroyed object as self is an error, whereas passing it as an argument, as in the
    // Describe call below, hands the native function a null pointer.
    EXPECT_EQ(Eval(state, "local n = held.Name"),
              "error: test:1: calling 'Name' on bad self (the Geo.Shape has been destroyed but is "
              "still being accessed)");
    EXPECT_EQ(Eval(state, "return Geo.Describe(held)"), "shape nil");
    // A new push of the destroyed object gives real nil, even though the userdata made earlier
    // still sits in held.
    state.SetGlobal("again", shape);
    EXPECT_EQ(Eval(state, "return again == nil"), "true");
}

// A pushed object comes back as the userdata it got first, whatever static type
// it is pushed as, and follows the liveness its class inherits, every time.
TEST_F(RegistrationTest, PushedAgainObjectIsTheSameUserdataWhileAliveAndNilOnceDestroyed) {
    struct Row {
        const char* name;
        std::shared_ptr<Square> object;
    };
    const Row rows[] = {{"registered class", std::make_shared<Square>(2)},
                        {"unregistered class", std::make_shared<Unregistered>()}};
    for (const auto& row : rows) {
        state.SetGlobal("first", row.object);
        state.SetGlobal("asSquare", row.object);
        // The same object under another static type; the script must still get the first userdata,
        // not a second one typed as Shape.
        state.SetGlobal("asShape", std::static_pointer_cast<Shape>(row.object));
        EXPECT_EQ(Eval(state, "return rawequal(first, asSquare) and rawequal(first, asShape)"),
                  "true")
            << row.name;
        // Holds for both rows: the unregistered object also reads as Geo.Square, its nearest
        // registered class.
        EXPECT_EQ(Eval(state, "return Binding.TypeName(asShape)"), "Geo.Square") << row.name;
        // The earlier userdata stays in first and turns null there, while the pushes below have to
        // produce nil instead of handing it out again.
        row.object->destroyed = true;
        EXPECT_EQ(Eval(state, "return Binding.IsNull(first)"), "true") << row.name;
        state.SetGlobal("again", row.object);
        state.SetGlobal("againAsShape", std::static_pointer_cast<Shape>(row.object));
        EXPECT_EQ(Eval(state, "return again == nil and againAsShape == nil"), "true") << row.name;
    }
}

// Each state has its own userdata for an object, also a state made where a
// closed one was, and a coroutine pushes into the same cache as its state.
TEST(PushCacheTest, StatesMadeOneAfterAnotherEachKeepTheirOwnUserdata) {
    // Made outside the loop, so every round pushes the same address into a new state; a cache
    // entry left from an earlier round would be found here.
    auto shape = std::make_shared<Shape>("shared");
    for (int round = 0; round < 3; ++round) {
        auto state = std::make_unique<LuaState>();
        state->Module("Geo").Class<Shape>("Shape").Property("Name", &Shape::Name).End();
        state->SetGlobal("first", shape);
        state->SetGlobal("second", shape);
        // The lambda holds its own reference to the shape, which has to go away together with the
        // state.
        state->Module("Test").Function("Get", [shape] { return shape; });
        // A coroutine runs on its own Lua thread, so the third value is equal to the others only
        // if the cache belongs to the state as a whole.
        EXPECT_EQ(Eval(*state, R"(
            local co = coroutine.wrap(function() return Test.Get() end)
            local third = co()
            return tostring(rawequal(first, second) and rawequal(first, third)) .. ' ' .. third.Name)"),
                  "true shared")
            << "round " << round;
        state.reset();
        // One reference is the local variable; a higher count would mean that the closed state had
        // kept a userdata or a registered function alive.
        EXPECT_EQ(shape.use_count(), 1) << "round " << round;
    }
}

TEST_F(RegistrationTest, ObjectsSurviveCollectionWhileNativeHoldsThem) {
    std::weak_ptr<Shape> weak;
    {
        // The inner scope ends the last native shared_ptr, so from then on the userdata in the
        // global is the sole owner.
        auto shape = std::make_shared<Shape>("kept");
        weak = shape;
        state.SetGlobal("kept", shape);
    }
    state.Collect();
    EXPECT_FALSE(weak.expired());
    // Clearing the global makes the userdata garbage, but the object goes only when the next
    // collection runs its finalizer.
    EXPECT_EQ(Eval(state, "kept = nil; return 1"), "1");
    state.Collect();
    EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace Vorn::Script::Binding
