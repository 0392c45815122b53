#pragma once

#include "hub/UiServices.h"

#include <QString>

#include <deque>
#include <utility>
#include <vector>

// Message boxes that record what they were asked and answer from a queue (OK when empty).
class RecordingMessageBox : public IMessageBox
{
public:
    std::vector<QString> texts;
    std::deque<bool> answers;
    void information(QWidget*, const QString& text, const QString&) override { texts.push_back(text); }
    bool askOkCancel(QWidget*, const QString& text, const QString&, bool) override
    {
        texts.push_back(text);
        if (answers.empty())
            return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

class RecordingSound : public ISound
{
public:
    std::vector<std::pair<int, int>> beeps;
    std::vector<QString> files;
    void beep(int hz, int ms) override { beeps.emplace_back(hz, ms); }
    void playFile(const QString& path) override { files.push_back(path); }
};

// Installs the recorders for one test and restores the real services after it.
struct ScopedTestServices
{
    RecordingMessageBox box;
    RecordingSound sound;
    ScopedTestServices()
    {
        setMessageBox(&box);
        setSound(&sound);
    }
    ~ScopedTestServices()
    {
        setMessageBox(nullptr);
        setSound(nullptr);
    }
};
