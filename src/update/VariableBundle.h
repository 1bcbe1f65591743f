/*
 * Stores two to five values by position, with one partial specialization for each count below
 * five, because a member of type void cannot be declared.
 */
#pragma once

namespace Vorn::Framework {

// Plain records of two to five values handed through an untyped parameter.
template <class T1, class T2, class T3 = void, class T4 = void, class T5 = void>
struct VariableBundle {
    VariableBundle(T1 v1, T2 v2, T3 v3, T4 v4, T5 v5)
        : Variable1(v1), Variable2(v2), Variable3(v3), Variable4(v4), Variable5(v5) {}
    T1 Variable1;
    T2 Variable2;
    T3 Variable3;
    T4 Variable4;
    T5 Variable5;
};

// VariableBundle<int, bool> fills T3 to T5 with void and so lands here, with no Variable3 to read.
template <class T1, class T2>
struct VariableBundle<T1, T2, void, void, void> {
    VariableBundle(T1 v1, T2 v2) : Variable1(v1), Variable2(v2) {}
    T1 Variable1;
    T2 Variable2;
};

template <class T1, class T2, class T3>
struct VariableBundle<T1, T2, T3, void, void> {
    VariableBundle(T1 v1, T2 v2, T3 v3) : Variable1(v1), Variable2(v2), Variable3(v3) {}
    T1 Variable1;
    T2 Variable2;
    T3 Variable3;
};

// Chosen when only T5 is void; the general template would otherwise be used and fail to compile on
// Variable5.
template <class T1, class T2, class T3, class T4>
struct VariableBundle<T1, T2, T3, T4, void> {
    VariableBundle(T1 v1, T2 v2, T3 v3, T4 v4)
        : Variable1(v1), Variable2(v2), Variable3(v3), Variable4(v4) {}
    T1 Variable1;
    T2 Variable2;
    T3 Variable3;
    T4 Variable4;
};

}  // namespace Vorn::Framework
