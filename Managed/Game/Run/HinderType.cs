// The kind of a course pattern. The generator builds kinds 12 to 15 only; the others have no
// builder, and the controller starts from 6 so that the first draw is never refused.
public enum HinderType
{
    Kind0 = 0,
    Kind1 = 1,
    Kind2 = 2,
    Kind3 = 3,
    Kind4 = 4,
    Kind5 = 5,
    Kind6 = 6,
    Kind7 = 7,
    Kind8 = 8,
    Kind9 = 9,
    Kind10 = 10,
    Kind11 = 11,
    // Two obstacles above each other, the upper one turned a quarter.
    Kind12 = 12,
    // Two obstacles drawn over each other.
    Kind13 = 13,
    // Two different obstacles side by side, one above the other.
    Kind14 = 14,
    // One obstacle: the short kind of a run's start.
    Kind15 = 15,
}
