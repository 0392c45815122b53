/*
 * Declares six formula nodes that measure how far the values of a window spread. Each one supplies
 * only its own Evaluate; the argument list, the argument evaluation and the stored result come
 * from PFuncBase.
 */
#pragma once

#include "PFuncBase.h"

// Dispersion over windows of N points (ids 26 to 31): X, N.
class PFunc_AveDev : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

class PFunc_DevSq : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

class PFunc_Std : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

class PFunc_StdP : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

class PFunc_Var : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

class PFunc_VarP : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};
