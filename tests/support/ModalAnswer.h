#pragma once

// Answers the next modal window that opens: the callback runs once the window is the
// active modal widget, so a test can click its buttons while exec() waits.

#include <functional>

class QWidget;

void AnswerNextModal(std::function<void(QWidget*)> answer, int timeoutMs = 5000);
// Clicks the push button of the next modal window whose text is buttonText.
void ClickInNextModal(const char* buttonText, int timeoutMs = 5000);
