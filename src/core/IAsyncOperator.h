#pragma once

namespace Vorn {

// What a start-up step's owner sees of its progress.
class IAsyncOperator {
public:
    virtual ~IAsyncOperator() = default;
    virtual float Progress() const = 0;
    virtual bool IsDone() const = 0;
};

// A plain operator whose step writes progress and completion.
class AsyncOperator : public virtual IAsyncOperator {
public:
    bool IsDone() const override { return m_IsDone; }
    virtual void SetIsDone(bool done) { m_IsDone = done; }
    float Progress() const override { return m_Progress; }
    virtual void SetProgress(float progress) { m_Progress = progress; }

protected:
    bool m_IsDone = false;
    float m_Progress = 0;
};

}  // namespace Vorn
