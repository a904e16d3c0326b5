#pragma once

// Texts of the Options dialog that the program builds; the captions of its controls are in its
// form. The blanks inside are part of them.

namespace zul::options_texts {

// The interval text: kIntervalStart, the minutes in decimal, kIntervalEnd.
inline constexpr const char* kIntervalStart =
    "當只經由 NAT/Router/Proxy 位址更新時, 每                                    ";
inline constexpr const char* kIntervalEnd =
    "分鐘更會檢查 IP 變化. 您可用下方調整鈕來更改檢查 IP 時間.";

}  // namespace zul::options_texts
