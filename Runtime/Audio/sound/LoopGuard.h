#pragma once

// Loops the kit's progress may keep going: after more than 15 seconds the program reports
// "Stuck in loop at <source> line <line>" and ends with exit code 1.
class LoopGuard
{
public:
    explicit LoopGuard(const char* source);
    void Check(int line) const;

private:
    const char* m_Source;
    double m_Start;
};
