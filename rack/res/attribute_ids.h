#pragma once
// Control ids of the recording Attribute dialog (dialog 140). Every language pack lays the
// dialog out in its own words but with these ids, which the dialog's code addresses.

namespace tumbel::res {

inline constexpr int IDC_RATE_11K = 1009;
inline constexpr int IDC_RATE_22K = 1010;
inline constexpr int IDC_RATE_44K = 1011;
inline constexpr int IDC_RATE_USER = 1012;
inline constexpr int IDC_USER_RATE_EDIT = 1013;
inline constexpr int IDC_SIZE_8 = 1014;
inline constexpr int IDC_SIZE_16 = 1015;
inline constexpr int IDC_MONO = 1016;
inline constexpr int IDC_STEREO = 1017;
inline constexpr int IDC_OK = 1;
inline constexpr int IDC_CANCEL = 2;

} // namespace tumbel::res
