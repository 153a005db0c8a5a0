-- Run when a state machine enters the state StateName for the object ObjectID.
local action = StateInitialActions and StateInitialActions[StateName]
if action then
    action(ObjectID)
end
