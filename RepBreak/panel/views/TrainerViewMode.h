/*
 * Names the three displays between which the trainer view switches.
 */
#pragma once

enum class TrainerViewMode { monitoring, workoutPrompt, workout };
