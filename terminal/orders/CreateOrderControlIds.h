#pragma once

// The order dialog's control ids that several of its parts name: the rows that the
// order types' layouts show and hide together, and the order-type radio buttons.
namespace create_order {

constexpr int kRateRow[] = {1041, 720, 1006};
constexpr int kOrderKindRow[] = {1059, 1058};
constexpr int kDayRow[] = {1042, 1007};
constexpr int kTriggerRow[] = {1043, 1009};
constexpr int kMaxPipsRow[] = {1037, 1010, 1012};
constexpr int kLegs[] = {1045, 1013, 1015, 1062, 1055, 1047, 1049, 1017, 1057, 1018, 1019, 1020,
                         1014, 1016, 1063, 1056, 1048};
constexpr int kTrailing[] = {1046, 1021, 1050, 1022, 1024, 1052, 1051, 1023, 1025, 1053};
constexpr int kRadios[] = {1029, 1031, 1033, 1030, 1032};

} // namespace create_order
